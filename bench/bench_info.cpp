// The information windows: (a) the event table filled with 251 events and
// the refresh of the four windows after a marker move; (b) Trace
// Reanalysis of a 64,000-point trace after Apply, with the refresh and one
// paint of all five windows.

#include <benchmark/benchmark.h>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/dialog.h"
#include "scene.h"
#include "shell/info_views.h"
#include "uitext/ui_text.h"

namespace {

// 64,000 points; with splices, 251 events with the launch and the end.
tracegen::TraceRecipe InfoTrace(int splices) {
  tracegen::TraceRecipe cfg;
  cfg.points = 64000;
  cfg.noiseSigmaDb = 0.5;
  cfg.events = {{tracegen::EventKind::Reflective, 20.0, 0.5, -45.0},
                {tracegen::EventKind::NonReflective, 60.0, 0.2},
                {tracegen::EventKind::Reflective, 100.0, 0.3, -50.0}};
  // Given splices, the three sample events make way for splices at 0.4·(i+1), so 249 splices run
  // from 0.4 to 99.6, well short of the end at 120.
  if (splices > 0) {
    cfg.events.clear();
    for (int i = 0; i < splices; ++i) cfg.events.push_back({tracegen::EventKind::NonReflective, 0.4 * (i + 1), 0.01});
  }
  // The fibre end is appended in both cases, so it always comes last in the list.
  cfg.events.push_back({tracegen::EventKind::FiberEnd, 120.0, 0.0, -14.0});
  return cfg;
}

struct Scene : benchscene::GraphScene {
  explicit Scene(int splices) : GraphScene(1024, 600, false) {
    InitLanguageStrings();
    SelectLanguage(0);
    table = new COtdrTableView;
    para = new COtdrParaView;
    gxd = new COtdrGxdView;
    gxl = new COtdrGxlView;
    // Each info view is registered with the document so that UpdateAllViews reaches it; its 500 x
    // 220 size matches the `small` image it renders into.
    for (plat::WidgetView* v : Infos()) {
      v->resize(500, 220);
      v->show();
      doc->AddView(v);
    }
    Open(InfoTrace(splices), "/bench/info.sor", 0);
    // The views are initialised only after the trace is open, so their first fill can read its
    // events.
    for (plat::WidgetView* v : Infos()) v->OnInitialUpdate();
    view->OnUpdate(nullptr, 0);
    image = QImage(1024, 600, QImage::Format_RGB32);
    small = QImage(500, 220, QImage::Format_RGB32);
    PaintGraph();
  }
  // The derived destructor runs before GraphScene's, so these four views are deleted before the
  // graph view, the document and the application.
  ~Scene() {
    for (plat::WidgetView* v : Infos()) delete v;
  }
  std::vector<plat::WidgetView*> Infos() { return {table, para, gxd, gxl}; }
  void PaintGraph() {
    plat::Dc dc(&image);
    view->OnDraw(dc);
  }
  void PaintInfos() {
    for (plat::WidgetView* v : Infos()) v->render(&small);
  }

  COtdrTableView* table = nullptr;
  COtdrParaView* para = nullptr;
  COtdrGxdView* gxd = nullptr;
  COtdrGxlView* gxl = nullptr;
  QImage image;
  QImage small;
};

void BM_FillAndRefreshAfterMarkerMove(benchmark::State& state) {
  Scene scene(249);
  // 249 splices plus the launch and the end should give 251 events; when the count differs, the
  // error is set before the loop, and Google Benchmark then runs no timed iterations.
  if (scene.doc->m_nEventCount != 251) state.SkipWithError("not 251 events");
  int marker = 1000;
  for (auto _ : state) {
    scene.table->OnUpdate(nullptr, 0);  // the fill
    // Alternating between samples 1000 and 2000 makes every iteration a real marker move.
    marker = marker == 1000 ? 2000 : 1000;
    scene.doc->m_nMarkerA = marker;
    // Distance is sample × range / (points − 1); with 64,000 points, sample 1000 lies at
    // 1000·range/63,999.
    g_dMarkerADist = marker * scene.doc->m_dRange / (scene.doc->m_nPoints - 1);
    scene.doc->UpdateAllViews(scene.view, 0);
    scene.PaintInfos();
    benchmark::DoNotOptimize(scene.small.constBits());
  }
}
BENCHMARK(BM_FillAndRefreshAfterMarkerMove)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ReanalysisWithRefresh(benchmark::State& state) {
  Scene scene(0);
  // The Apply dialog gets an OK click from this driver, so no window waits for input; the previous
  // driver is restored after the loop.
  plat::DialogDriver previous = plat::SetDialogDriver([](plat::Dialog& d) { d.Click(plat::IDOK); });
  for (auto _ : state) {
    scene.table->TraceReanalysis();
    scene.PaintGraph();
    scene.PaintInfos();
    benchmark::DoNotOptimize(scene.image.constBits());
  }
  plat::SetDialogDriver(std::move(previous));
  // The event count is checked once, after every reanalysis has run.
  if (scene.doc->m_nEventCount < 4) state.SkipWithError("the reanalysis found too few events");
}
BENCHMARK(BM_ReanalysisWithRefresh)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
