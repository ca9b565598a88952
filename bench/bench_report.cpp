// Composing report pages: page 1 of the Normal layout with every item on
// (parameters, graph of a 64,000-point trace with 100 events at full view
// in a 1280 x 800 trace window, marker readouts, fibre summary, 19 table
// rows) and page 2 (64 table rows), each with its footer, on an A4 page
// image at 300 dpi that is reused between runs (and cleared outside the
// timing).

#include <benchmark/benchmark.h>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "graphview/display_globals.h"
#include "graphview/report_paging.h"
#include "platform/dc.h"
#include "platform/print_info.h"
#include "scene.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kDpi = 300;

// 64,000 samples of 2 m, 99 splices and connectors and the fibre end.
tracegen::TraceRecipe BenchTraceRecipe() {
  tracegen::TraceRecipe cfg;
  cfg.points = 64000;
  cfg.noiseSigmaDb = 0.5;
  for (int i = 0; i < 99; ++i) {
    const double km = 1.0 + i * 1.15;
    if (i % 3 == 0) cfg.events.push_back({tracegen::EventKind::Reflective, km, 0.2, -50.0});
    else cfg.events.push_back({tracegen::EventKind::NonReflective, km, 0.05});
  }
  cfg.events.push_back({tracegen::EventKind::FiberEnd, 120.0, 0.0, -14.0});
  return cfg;
}

struct Scene : benchscene::GraphScene {
  Scene() : GraphScene(kWidth, kHeight) {
    Open(BenchTraceRecipe(), "/bench/report.sor", 0);
    g_bOpenReplaces = 0;
    view->OnUpdate(nullptr, 0);
    QImage window(kWidth, kHeight, QImage::Format_RGB32);
    window.fill(Qt::white);
    plat::Dc windowDc(&window);
    view->OnPrepareDC(windowDc);
    view->OnDraw(windowDc);

    g_nPrintLineCount = PrintLineCount(doc->m_printOptions);
    sheet = QImage(827 * kDpi / 100, 1169 * kDpi / 100, QImage::Format_RGB32);
    const int dpm = static_cast<int>(kDpi / 0.0254 + 0.5);
    sheet.setDotsPerMeterX(dpm);
    sheet.setDotsPerMeterY(dpm);
  }
  void Clear() { sheet.fill(Qt::white); }
  void Compose(int page) {
    plat::Dc dc(&sheet);
    dc.SetPrinting(true);
    dc.SetMapMode(plat::MM_LOENGLISH);
    dc.SetViewportOrg((sheet.width() - 779 * kDpi / 100) / 2, (sheet.height() - 1136 * kDpi / 100) / 2);
    plat::PrintInfo info;
    info.m_rectDraw = {0, 0, 779, -1136};
    info.m_nCurPage = page;
    info.SetMaxPage(EventTablePageCount(doc->m_nEventCount, g_nPrintLineCount));
    view->PrintReportPage(&dc, &info, view->PrintedDocumentTrace(0));
    view->PrintReportFooter(&dc, &info);
  }

  QImage sheet;
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

void BM_ReportPage1(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    state.PauseTiming();  // clearing the 35 MB sheet is not composing
    s.Clear();
    state.ResumeTiming();
    s.Compose(1);
    benchmark::DoNotOptimize(s.sheet.constBits());
  }
  state.counters["events"] = s.doc->m_nEventCount;
}
BENCHMARK(BM_ReportPage1)->Unit(benchmark::kMillisecond);

void BM_ReportPage2(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    state.PauseTiming();  // clearing the 35 MB sheet is not composing
    s.Clear();
    state.ResumeTiming();
    s.Compose(2);
    benchmark::DoNotOptimize(s.sheet.constBits());
  }
}
BENCHMARK(BM_ReportPage2)->Unit(benchmark::kMillisecond);

}  // namespace
