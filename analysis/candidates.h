#pragma once
// Event candidates: the rising edges of a trace (reflections, the launch at
// the fibre start) and the passes that merge, drop and complete them before
// they become the start event and the reflective events.
//
// Levels are in dB on the engine's point arrays. `noise` is the engine's
// noise constant narrowed to float; where a pass needs the double value it
// reads g_dNoiseFloor. Passes that take a count return the new count; the
// list holds kMaxCandidates records plus the closing record.

#include "analysis/engine_records.h"

// Scans the rising edges of `points` left to right and stores up to
// kMaxCandidates of them (start, peak = end = top, both distances x[start]).
// `smoothed` is the whole-trace smoothed copy. Always returns 1.
int DetectCandidates(const AnalysisPoint* points, const AnalysisPoint* smoothed, int n, EventCandidate* candidates,
                     int& count, float noise, int dataEnd, int pulseNs, const AnalysisParams& params);

// Absorbs the small ripples that follow a strong (> 3.5 dB) candidate within
// 1.5 pulse lengths; the strong one keeps its own end. Returns the new count.
int AbsorbTrailingCandidates(EventCandidate* candidates, int count, const AnalysisPoint* points, int n, int pulseNs);

// Merges every later candidate that starts inside the launch dead zone
// (1.2 pulse lengths) into the last kept one. Returns the new count.
int MergeDeadZoneCandidates(EventCandidate* candidates, int count, const AnalysisPoint* points, int n, int pulseNs);

// Drops weak candidates that do not fall properly behind their peak
// (measured on the points and on the raw copy). Returns the new count.
int ValidateCandidates(EventCandidate* candidates, int count, const AnalysisPoint* points, const AnalysisPoint* raw,
                       int n);

// Merges spikes in the noise (gap, start and end all within 0.1 dB of the
// noise constant on the raw copy) into the candidate before them. Returns
// the new count.
int MergeNoiseCandidates(EventCandidate* candidates, int count, const AnalysisPoint* points, const AnalysisPoint* raw,
                         int n, int dataEnd, float noise);
