#pragma once
// Folders of generated .sor traces for the batch tests and benches: traces
// with a chosen number of events and distance unit, the sample link, and a
// file that no reader takes.
//
//   sorfix::TempDir dir;
//   tracegen::WriteTraceWithEvents(dir.path() + "/ten.sor", 10);
//   tracegen::WriteTraceWithEvents(dir.path() + "/FEET.SOR", 30, "ft");
//   tracegen::WriteInvalidTrace(dir.path() + "/broken.sor");

#include <cstdint>
#include <string>

#include "support/trace_generator.h"

namespace tracegen {

// The link of the program's sample trace: a connector at 0.8 km, two
// splices, a reflective joint and the open end at 22 km, in a little noise.
TraceRecipe SampleLinkPlan();

// A trace of `points` samples whose key events are exactly `events` (2 to
// 1000): the launch, events - 2 splices spread evenly over the first 90 %
// of the trace, then the fibre end. unitCode is the file's distance unit ("mt", "km",
// "ft", "kf" or "mi"). False when the file cannot be written.
bool WriteTraceWithEvents(const std::string& path, int events, const char* unitCode = "mt", int points = 16000,
                          uint32_t seed = 1);

// The sample link written to path.
bool WriteSampleLink(const std::string& path);

// A file named like a trace whose bytes are no .sor file.
bool WriteInvalidTrace(const std::string& path);

// The two links whose prepared levels and table the golden test pins: 0 a
// 20 km link at 300 ns (a connector, a splice), 1 a 90 km link at 1000 ns
// with a splice 0.3 km behind the launch, a gain, a connector and a ghost
// behind the end.
TraceRecipe GoldenLinkPlan(int which);

// The project's own traces that trace_check runs over in CI, written into
// folder (created if missing): the sample link, both golden links, a link
// measured through a launch fibre (a user offset, the first sample before
// the front panel) and a 1000 ns link with a splice 0.5 km behind the
// launch. Each file name says which. False when a file cannot be written.
bool WriteCheckedTraces(const std::string& folder);

}  // namespace tracegen
