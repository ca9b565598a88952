#pragma once
// Ghost reflections and the fibre end: which reflections are echoes of
// real ones, which event is the end of the fibre, and what is dropped behind
// that end. The engine calls the first five between its two groups of
// filters, in the order declared here, and FilterTailEvents near the end of
// the run.
//
// Index ranges that would reach outside the point arrays are clamped into
// [0, n-1]; inside the arrays the results are those of the unclamped
// arithmetic.

#include "analysis/engine_records.h"

// What the ghost and end passes share: both point arrays, the fibre line and
// where the trace sinks into the noise.
struct EndContext {
  const AnalysisPoint* raw = nullptr;     // unsmoothed copy of the samples
  const AnalysisPoint* points = nullptr;  // the engine's section-smoothed points
  float fSlope = 0.0f;        // fibre slope, dB/km (negative)
  float fLaunchLevel = 0.0f;  // dB, from the fibre-line transform; not read here
  int nDataEnd = 0;           // E: the data-end index
  int n = 0;                  // samples in each array
};

// Marks as "ghost" every reflection that lies (within a range-dependent
// tolerance) at the sum of two reflective distances, or at twice one plus
// another, and is weaker than the first of them or lies behind the data
// end. Marks are never removed here.
void MarkGhostEvents(const EndContext& ctx, const AnalysisParams& params, AnalysisEvent* events, int m);

// Drops non-reflective events that sit too close behind a reflection, or
// whose fibre in front falls more steeply than the steepness limit; the
// survivors' fit-before stretch starts at the reflection's end (at most 1000
// samples back). Returns the new count.
int FilterEventsAfterReflections(const EndContext& ctx, const AnalysisParams& params, AnalysisEvent* events,
                                 int m);

// Merges reflections that share one short fitted stretch, and keeps a ghost
// only where the fibre behind its source reflection runs on normally (the
// ghost mark is then cleared); after the first rejected ghost every later
// ghost is dropped. Returns the new count.
int MergeReflectiveEvents(const EndContext& ctx, const AnalysisParams& params, AnalysisEvent* events, int m);

// Clears every end flag (unless m <= 1) and marks the fibre end. Returns 1
// when it decided (an end marked, or the fibre found to run on past the
// data), 0 when the caller may add an end event.
int FindEndEvent(const EndContext& ctx, const AnalysisParams& params, AnalysisEvent* events, int m);

// Marks an existing event as the end where the trace is close to the noise
// behind it, or inserts a new non-reflective end event where the trace first
// stays quiet near the noise before the data end. The array must have room
// for m + 1 records (kMaxAnalysisEvents; with none left nothing is added).
// Returns the number of events added, 0 or 1.
int AddEndEvent(const EndContext& ctx, AnalysisEvent* events, int m);

// Drops the non-reflective events behind the fibre end that are too close
// to the last kept event or whose fibre in front falls at -1.0 dB/km or
// steeper. Returns the new count.
int FilterTailEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m);
