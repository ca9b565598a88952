// Cost of one reanalysis: the event-detection engine on the longest trace an
// instrument hands us, 64,000 points (128 km at 2 m), with connectors,
// splices, a gainer, the end and a noisy tail.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "analysis/engine.h"
#include "analysis/engine_records.h"
#include "support/trace_generator.h"

namespace {

tracegen::GeneratedTrace FullTrace() {
  using tracegen::EventKind;
  tracegen::TraceRecipe cfg;
  cfg.points = 64000;
  cfg.pulseNs = 1000;
  cfg.launchLevelDb = 12.0;
  cfg.attenuationDbKm = 0.25;
  cfg.noiseSigmaDb = 0.5;
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0},     {EventKind::Reflective, 12.0, 0.5, -45.0},
                {EventKind::NonReflective, 25.0, 0.3},        {EventKind::Gain, 40.0, 0.2},
                {EventKind::Reflective, 55.0, 0.4, -50.0},    {EventKind::NonReflective, 70.0, 0.5},
                {EventKind::NonReflective, 88.0, 0.4},        {EventKind::FiberEnd, 110.0, 0.0, -30.0}};
  return tracegen::Generate(cfg);
}

AnalysisParams ParamsFor(const tracegen::GeneratedTrace& t) {
  AnalysisParams p{};
  p.fRange = static_cast<float>(t.record->fxd.acquisitionRangeDistance / 10000.0);
  p.nPulseWidth = t.record->fxd.pulseWidth[0];
  p.nSpacing = static_cast<int32_t>(t.record->fxd.dataSpacing[0] / 10000);
  p.fWavelength = static_cast<float>(t.record->fxd.actualWavelength / 10.0);
  p.fBackscatter = 82.1f;
  p.fReflThreshold = -56.0f;
  p.fNonReflThreshold = 0.2f;
  p.fEndThreshold = 3.0f;
  return p;
}

// The engine smooths its input in place, so every iteration gets a fresh
// copy of the points, made outside the timed region.
void BM_AnalyzeTrace64k(benchmark::State& state) {
  const tracegen::GeneratedTrace trace = FullTrace();
  const AnalysisParams params = ParamsFor(trace);
  std::vector<AnalysisPoint> points(trace.points.size());
  std::vector<AnalysisEvent> events(kMaxAnalysisEvents);
  int count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(trace.points.begin(), trace.points.end(), points.begin());
    std::fill(events.begin(), events.end(), AnalysisEvent{});
    g_analysisParams = params;
    state.ResumeTiming();
    count = AnalyzeTrace(points.data(), static_cast<int>(points.size()), events.data(), g_analysisParams);
    benchmark::DoNotOptimize(count);
  }
  state.counters["events"] = count;
}
BENCHMARK(BM_AnalyzeTrace64k)->Unit(benchmark::kMillisecond);

}  // namespace
