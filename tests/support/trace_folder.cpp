#include "support/trace_folder.h"

#include <cstring>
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

}  // namespace tracegen
