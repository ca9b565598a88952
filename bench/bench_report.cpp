// Composing report pages: page 1 of the Normal layout with every item on
// (parameters, graph of a 64,000-point trace with 100 events at full view
// in a 1280 x 800 trace window, marker readouts, fibre summary, 19 table
// rows) and page 2 (64 table rows), each with its footer, on an A4 page
// image at 300 dpi that is reused between runs (and cleared outside the
// timing).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "document/trace_record.h"
#include "graphview/display_globals.h"
#include "graphview/otdr_display_view.h"
#include "graphview/report_paging.h"
#include "platform/dc.h"
#include "platform/print_info.h"
#include "shell/otdr_app.h"
#include "support/trace_generator.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kDpi = 300;

QApplication& Qt() {
  static int argc = 1;
  static char name[] = "bench_report";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// 64,000 samples of 2 m, 99 splices and connectors and the fibre end.
tracegen::TraceSpec BenchTraceSpec() {
  tracegen::TraceSpec cfg;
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

struct Scene {
  Scene() {
    Qt();
    app = std::make_unique<COtdrApp>(std::vector<std::string>{});
    doc = std::make_unique<COtdrDoc>();
    view = new COtdrDisplayView;
    view->resize(kWidth, kHeight);
    view->show();
    doc->AddView(view);
    view->SetGraphSize({kWidth, kHeight});
    tracegen::GeneratedTrace t = tracegen::Generate(BenchTraceSpec());
    const std::string path = "/bench/report.sor";
    auto rec = TraceRecord::Create(path);
    rec->m_sorRecord = *t.record;
    doc->PrepareTraceDisplay(0, rec->m_sorRecord, rec->m_trcRecord, *rec);
    rec->TakeSlot(0, doc->m_crTrace);
    doc->m_sorRecord = rec->m_sorRecord;
    doc->PrepareTraceDisplay(0);
    doc->m_strTraceName = path;
    app->m_traceList.AddTail(std::move(rec));
    g_nOpenTraceCount = 1;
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
  ~Scene() {
    delete view;
    doc.reset();
    app.reset();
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
    view->PrintReportPage(&dc, &info, 0, &doc->m_sorRecord, &doc->m_trcRecord, &doc->m_measureTime, &doc->m_summary,
                          &doc->m_lossSummary, doc->m_nEventCount, doc->m_events, &view->m_dRange,
                          &view->m_dLevelSpan, &view->m_dLevelMax, &view->m_dLevelMin, doc->m_nMarkerA,
                          doc->m_nMarkerB, doc->m_nPoints, view->m_dLevel.get(), 1, std::string());
    view->PrintReportFooter(&dc, &info);
  }

  std::unique_ptr<COtdrApp> app;
  std::unique_ptr<COtdrDoc> doc;
  COtdrDisplayView* view = nullptr;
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
