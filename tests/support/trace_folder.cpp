#include "support/trace_folder.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tracegen {

TraceRecipe SampleLinkPlan() {
  TraceRecipe cfg;
  cfg.wavelengthNm = 1550.0;
  cfg.pulseNs = 100;
  cfg.points = 16000;
  cfg.noiseSigmaDb = 0.4;
  cfg.seed = 7;
  cfg.events = {
      // The instrument's own front connector: every real trace starts with
      // its echo, and the analysis finds the launch's dead zone by it.
      {EventKind::Reflective, 0.0, 0.0, -45.0},
      {EventKind::Reflective, 0.8, 0.45, -48.0},
      {EventKind::NonReflective, 4.6, 0.12, 0.0},
      {EventKind::NonReflective, 9.3, 0.08, 0.0},
      {EventKind::Reflective, 14.7, 0.35, -52.0},
      {EventKind::FiberEnd, 22.0, 0.0, -14.0},
  };
  return cfg;
}

bool WriteTraceWithEvents(const std::string& path, int events, const char* unitCode, int points, uint32_t seed) {
  if (events < 2 || events > 1000 || points < 2) throw std::invalid_argument("WriteTraceWithEvents: bad counts");
  TraceRecipe cfg;
  cfg.points = points;
  cfg.seed = seed;
  const double km = KmPerSample(cfg) * (points - 1);
  const double endKm = km * 0.9;
  // The generator adds the launch as the first key event.
  const int steps = events - 1;
  for (int i = 1; i < steps; ++i) cfg.events.push_back({EventKind::NonReflective, endKm * i / steps, 0.05, 0.0});
  cfg.events.push_back({EventKind::FiberEnd, endKm, 0.0, -14.0});
  GeneratedTrace trace = Generate(cfg);
  char* unit = trace.record->fxd.distanceUnit;
  std::memset(unit, 0, sizeof trace.record->fxd.distanceUnit);
  std::strncpy(unit, unitCode, sizeof trace.record->fxd.distanceUnit - 1);
  return WriteSor(trace, path);
}

bool WriteSampleLink(const std::string& path) { return WriteSor(Generate(SampleLinkPlan()), path); }

bool WriteInvalidTrace(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "This is not a trace file.\n";
  return static_cast<bool>(out);
}

TraceRecipe GoldenLinkPlan(int which) {
  TraceRecipe cfg;
  cfg.launchLevelDb = 15.0;
  cfg.noiseSigmaDb = 0.5;
  cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0}};
  if (which == 0) {
    cfg.pulseNs = 300;
    cfg.points = 16000;
    cfg.events.push_back({EventKind::Reflective, 4.0, 0.5, -45.0});
    cfg.events.push_back({EventKind::NonReflective, 9.0, 0.3});
    cfg.events.push_back({EventKind::FiberEnd, 20.0, 0.0, -30.0});
  } else {
    cfg.pulseNs = 1000;
    cfg.points = 64000;
    cfg.dataSpacing = 2 * 979333;
    cfg.events.push_back({EventKind::NonReflective, 0.3, 0.2});  // close to the launch
    cfg.events.push_back({EventKind::Gain, 30.0, 0.1});
    cfg.events.push_back({EventKind::Reflective, 55.0, 0.6, -50.0});
    cfg.events.push_back({EventKind::FiberEnd, 90.0, 0.0, -20.0});
    cfg.events.push_back({EventKind::Ghost, 110.0, 0.0, -45.0});
  }
  return cfg;
}

bool WriteCheckedTraces(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string at = folder + "/";
  bool ok = WriteSampleLink(at + "sample.sor");
  ok = WriteSor(Generate(GoldenLinkPlan(0)), at + "golden-link-300ns.sor") && ok;
  ok = WriteSor(Generate(GoldenLinkPlan(1)), at + "golden-link-1000ns.sor") && ok;
  {
    // A 1 km launch fibre ahead of the link, its far end the zero point;
    // the first sample 21.39 samples' time before the front panel, as
    // instruments store it.
    TraceRecipe cfg;
    cfg.noiseSigmaDb = 0.3;
    cfg.seed = 3;
    cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0},
                  {EventKind::Reflective, 1.0, 0.3, -45.0},
                  {EventKind::Reflective, 4.0, 0.5, -45.0},
                  {EventKind::NonReflective, 9.0, 0.3},
                  {EventKind::FiberEnd, 20.0, 0.0, -30.0}};
    GeneratedTrace trace = Generate(cfg);
    StoreBehindLaunchFibre(*trace.record, -2139);
    ok = WriteSor(trace, at + "launch-fibre-offset.sor") && ok;
  }
  {
    // A 1000 ns pulse (51 samples of echo) and a splice 0.5 km behind the
    // launch: a first stretch of five pulses, the launch's echo and the
    // splice's rise at either end.
    TraceRecipe cfg;
    cfg.pulseNs = 1000;
    cfg.launchLevelDb = 12.0;
    cfg.noiseSigmaDb = 0.3;
    cfg.seed = 5;
    cfg.events = {{EventKind::Reflective, 0.0, 0.0, -40.0},
                  {EventKind::NonReflective, 0.5, 0.25},
                  {EventKind::Reflective, 12.0, 0.4, -47.0},
                  {EventKind::FiberEnd, 28.0, 0.0, -20.0}};
    ok = WriteSor(Generate(cfg), at + "long-pulse-near-splice.sor") && ok;
  }
  return ok;
}

}  // namespace tracegen
