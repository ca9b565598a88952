#pragma once
// Deterministic synthetic OTDR traces whose true events are known, for the
// engine's scenario tests and any test that needs a realistic trace:
//
//   tracegen::TraceRecipe cfg;
//   cfg.events = {{tracegen::EventKind::Reflective, 4.0, 0.5, -45.0},
//                 {tracegen::EventKind::NonReflective, 9.0, 0.1},
//                 {tracegen::EventKind::FiberEnd, 20.0, 0.0, -14.0}};
//   tracegen::GeneratedTrace t = tracegen::Generate(cfg);
//   // t.points: engine input; *t.record: a whole .sor record; t.events: truth
//
// The model works in linear power, where contributions add: the fibre's
// backscatter line (launch level, attenuation x distance, the loss steps of
// the events before it), a rectangular echo one pulse long at each
// reflective event, and a constant noise-floor power. An echo behind the
// fibre end (a ghost there) is scaled to the line the fibre would have had.
// Levels are in dB below the top of the scale (positive, rising with loss),
// the unit of the samples: sample = trunc(level x 1000), engine y =
// -sample / 1000.
//
// Noise is Gaussian in dB with noiseSigmaDb at the noise floor, shrinking
// as the signal rises above it (sigma x 10^((level - floor) / 5)), as an
// OTDR's detector noise does; far above the floor a trace is practically
// clean. Same settings and seed, same samples, on every platform.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/engine_records.h"
#include "document/sor_record.h"

namespace tracegen {

enum class EventKind {
  Reflective,     // echo one pulse long, its loss step behind it (connector)
  NonReflective,  // loss step only (splice, bend)
  Gain,           // a step up: its loss is taken as -|lossDb|
  Ghost,          // echo only, no step; place it at a sum of reflective distances
  FiberEnd,       // echo, then the fibre's backscatter stops: only the floor is left
  Break,          // the backscatter stops with no echo (a clean break): only the floor is left
};

struct Event {
  EventKind kind = EventKind::NonReflective;
  double locationKm = 0.0;      // moved to the nearest sample
  double lossDb = 0.0;          // ignored for ghosts
  double reflectanceDb = -50.0;  // negative; ignored for non-reflective steps and gains
};

struct TraceRecipe {
  double wavelengthNm = 1550.0;  // 850 and 1300 are the multimode wavelengths
  int pulseNs = 100;
  int32_t groupIndex = 146800;  // index of refraction x 100000, as in the file
  // The file's data spacing: one sample is DS / 10000 propagation-time
  // units (100 ps), 0.299792458 / groupIndex x DS / 1000 km. The default is
  // 2 m, and not a multiple of 10000, so that integer and float readings of
  // DS / 10000 differ.
  uint32_t dataSpacing = 979333;
  int points = 16000;  // 1 .. 64000 (32 km at the default spacing)
  double launchLevelDb = 10.0;  // level of the backscatter at distance 0; echoes above 0 clip
  double attenuationDbKm = 0.2;
  // Backscatter coefficient (negative dB) of the pulse-free fibre. It sets
  // the echo height of a reflectance R:
  //   10^(H / 5) = 1 + 10^((R + B) / 10),  B = 30 - backscatterDb - 10 log10(pulse ns)
  // the inverse of the reflectance the engine measures (before its
  // correction table).
  double backscatterDb = -52.1;
  double noiseFloorDb = 48.5;  // level of the trace once the fibre's signal is gone
  double noiseSigmaDb = 0.0;   // at the noise floor
  uint32_t seed = 1;
  // Analysis thresholds stored in the record.
  double lossThresholdDb = 0.2;
  double reflThresholdDb = -56.0;
  double endThresholdDb = 3.0;
  std::vector<Event> events;  // any order; at most 999
};

struct TrueEvent {
  EventKind kind;
  int sample;         // where the event starts
  double locationKm;  // sample x km per sample
  double lossDb;      // 0 for ghosts, negative for gains
  double reflectanceDb;  // 0 for non-reflective steps and gains
};

struct GeneratedTrace {
  // x = i x km per sample, y = -sample / 1000 (both float, as the engine's
  // caller builds them).
  std::vector<AnalysisPoint> points;
  // The whole file: texts, FxdParams, the launch and the true events as key
  // events, the samples as one DataPts group, a version-203 UserName block.
  // The acquisition range is the trace's length, its distance stored as
  // km x 10000 (the reanalysis reads it so).
  std::unique_ptr<SorRecord> record;
  std::vector<TrueEvent> events;  // sorted by location
};

// km between two samples.
double KmPerSample(const TraceRecipe& cfg);

// Echo height (dB above the line) of a reflectance under cfg's pulse
// and backscatter coefficient.
double EchoHeightDb(const TraceRecipe& cfg, double reflectanceDb);

// Throws std::invalid_argument for a trace no file could hold: points
// outside 1 .. 64000, group index or data spacing not above 0, a pulse
// width outside 1 .. 65535, more than 999 events, or an event off the trace.
GeneratedTrace Generate(const TraceRecipe& cfg);

// Reworks a generated record as an instrument that tests through a launch
// fibre stores it: the first event past the start (the launch fibre's far
// end) becomes the zero point and its time the user offset; the start at
// the front panel is dropped, and every event time, marker location and
// end-to-end marker counts from the zero point, so that (time + user
// offset - acquisition offset) / (DS / 10000) names each event's own sample
// whatever the acquisition offset (the first sample's time from the front
// panel). The program's own block is dropped, as instruments write none.
// Returns the user offset.
int32_t StoreBehindLaunchFibre(SorRecord& rec, int32_t acquisitionOffset);

// Writes the record through the production writer; false when it fails.
bool WriteSor(const GeneratedTrace& trace, const std::string& path);

}  // namespace tracegen
