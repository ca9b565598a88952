// The trace window's paint at 1280 x 800 with four 64,000-point traces:
// a full repaint (the graph buffer rebuilt: grid, four curves, event
// symbols) and the marker-only repaint that every marker move costs.

#include <benchmark/benchmark.h>

#include <QImage>

#include <string>
#include <vector>

#include "platform/dc.h"
#include "scene.h"
#include "support/sor_builder.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kTraces = 4;
constexpr int kPoints = 64000;

tracegen::TraceRecipe BenchTraceRecipe(int n) {
  tracegen::TraceRecipe cfg;
  cfg.points = kPoints;
  cfg.noiseSigmaDb = 0.5;
  cfg.seed = static_cast<uint32_t>(n + 1);
  cfg.events = {{tracegen::EventKind::Reflective, 20.0 + n, 0.5, -45.0},
                 {tracegen::EventKind::NonReflective, 60.0 + n, 0.2},
                 {tracegen::EventKind::Reflective, 100.0 + n, 0.3, -50.0}};
  // 2 m a sample: 128 km of fibre, ended short of the last sample.
  cfg.events.push_back({tracegen::EventKind::FiberEnd, 120.0, 0.0, -14.0});
  return cfg;
}

// The application, document and view with four traces open, the last one
// current, as after Add Trace.
struct Scene : benchscene::GraphScene {
  Scene() : GraphScene(kWidth, kHeight) {
    for (int n = 0; n < kTraces; ++n) Open(BenchTraceRecipe(n), "/bench/trace" + std::to_string(n) + ".sor", n);
    g_bOpenReplaces = 0;
    view->OnUpdate(nullptr, 0);
    image = QImage(kWidth, kHeight, QImage::Format_RGB32);
    Paint();  // the first paint takes the file's markers over
  }
  void Paint() {
    plat::Dc dc(&image);
    view->OnDraw(dc);
  }

  QImage image;
};

void BM_FullRepaint(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.view->m_bRedrawGraph = 1;
    scene.Paint();
    benchmark::DoNotOptimize(scene.image.constBits());
  }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BitmapExport(benchmark::State& state) {
  Scene scene;
  scene.view->m_bRedrawGraph = 1;
  scene.Paint();
  sorfix::TempDir dir;
  const std::string path = dir.path() + "/graph.bmp";
  for (auto _ : state) scene.view->WriteGraphBitmap(path);
}
BENCHMARK(BM_BitmapExport)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MarkerRepaint(benchmark::State& state) {
  Scene scene;
  int step = 0;
  for (auto _ : state) {
    // A marker move: the graph buffer is reused.
    scene.doc->m_nMarkerA = 10000 + (step++ % 100) * 10;
    scene.Paint();
    benchmark::DoNotOptimize(scene.image.constBits());
  }
}
BENCHMARK(BM_MarkerRepaint)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// ---- Navigation: a zoom step, a scroll step and a marker drag step, each
// with the repaint it causes, on the view alone (no information windows).

namespace {

// The paint a real window makes: at the scroll origin.
void PaintScrolled(Scene& scene) {
  plat::Dc dc(&scene.image);
  scene.view->OnPrepareDC(dc);
  scene.view->OnDraw(dc);
}

void BM_ZoomStepHorizontal(benchmark::State& state) {
  Scene scene;
  bool in = true;
  for (auto _ : state) {
    if (in) scene.view->OnZoomInHorizontally();
    else scene.view->OnZoomOutHorizontally();
    in = !in;
    PaintScrolled(scene);
    benchmark::DoNotOptimize(scene.image.constBits());
  }
}
BENCHMARK(BM_ZoomStepHorizontal)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ZoomStepVertical(benchmark::State& state) {
  Scene scene;
  bool in = true;
  for (auto _ : state) {
    if (in) scene.view->OnZoomInVertically();
    else scene.view->OnZoomOutVertically();
    in = !in;
    PaintScrolled(scene);
    benchmark::DoNotOptimize(scene.image.constBits());
  }
}
BENCHMARK(BM_ZoomStepVertical)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ScrollStep(benchmark::State& state) {
  Scene scene;
  for (int i = 0; i < 4; ++i) scene.view->OnZoomInHorizontally();
  scene.view->ScrollToPosition({scene.view->GetScrollLimit(plat::SB_HORZ) / 2, 0});
  PaintScrolled(scene);
  bool right = true;
  for (auto _ : state) {
    // A line to the right or back, then the paint it asks for (the offscreen
    // window is never exposed here, so the paint is made directly).
    scene.view->OnScroll(plat::ScrollCode(right ? plat::SB_LINEDOWN : plat::SB_LINEUP, plat::kScrollNone), 0, true);
    right = !right;
    PaintScrolled(scene);
    benchmark::DoNotOptimize(scene.image.constBits());
  }
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MarkerDragStep(benchmark::State& state) {
  Scene scene;
  COtdrDisplayView& view = *scene.view;
  COtdrDoc& doc = *scene.doc;
  doc.m_nActiveMarker = 0;
  const int x = static_cast<int>(doc.m_nMarkerA * view.m_dPixPerSample - view.m_dScrollX);
  view.OnLButtonDown(plat::MK_LBUTTON, {x, kHeight / 2});
  int step = 0;
  for (auto _ : state) {
    // The marker follows the pointer; only the markers are drawn again.
    view.OnMouseMove(plat::MK_LBUTTON, {x + ((step++ & 1) ? 0 : 25), kHeight / 2});
    PaintScrolled(scene);
    benchmark::DoNotOptimize(scene.image.constBits());
  }
  view.OnLButtonUp(0, {x, kHeight / 2});
}
BENCHMARK(BM_MarkerDragStep)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
