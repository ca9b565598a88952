// Writes the sample trace the run script starts the program on: a 22 km
// link with a connector near the start, two splices, a reflective joint and
// the open fibre end, in a little noise.
//
//   make_sample_trace <path.sor>

#include <cstdio>
#include <exception>

#include "support/trace_generator.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <path.sor>\n", argc > 0 ? argv[0] : "make_sample_trace");
    return 2;
  }
  using tracegen::EventKind;
  tracegen::TraceSpec cfg;
  cfg.wavelengthNm = 1550.0;
  cfg.pulseNs = 100;
  cfg.points = 16000;
  cfg.noiseSigmaDb = 0.4;
  cfg.seed = 7;
  cfg.events = {
      {EventKind::Reflective, 0.8, 0.45, -48.0},    // patch-panel connector
      {EventKind::NonReflective, 4.6, 0.12, 0.0},   // fusion splice
      {EventKind::NonReflective, 9.3, 0.08, 0.0},   // fusion splice
      {EventKind::Reflective, 14.7, 0.35, -52.0},   // mechanical joint
      {EventKind::FiberEnd, 22.0, 0.0, -14.0},      // open end
  };
  try {
    const tracegen::GeneratedTrace trace = tracegen::Generate(cfg);
    if (!tracegen::WriteSor(trace, argv[1])) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
