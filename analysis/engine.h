#pragma once
// The event-detection engine: finds the events of one trace (the fibre
// start, reflective and non-reflective events, ghosts, the fibre end) and
// measures their position, level, reflectance, loss, attenuation and
// cumulative loss.
//
// Not reentrant: the engine's passes share static work areas
// (g_eventCandidates, g_blockNoise, g_houghVotes, g_dNoiseFloor), so one run
// at a time, on the UI thread.

#include "analysis/engine_records.h"

// Most events one run can produce: 50 candidates, 200 non-reflective
// candidates and one added end event.
inline constexpr int kMaxEngineEvents = 251;

// Runs every pass over `points` (n samples, x km evenly rising from 0, y dB)
// and writes the events to `events`, which must hold kMaxAnalysisEvents
// zeroed records; returns their count, at most kMaxEngineEvents. The first
// event is the start of the fibre.
//
// `points` is smoothed in place: the caller must not reuse it. `params` is
// normally g_analysisParams itself; any other block is copied into
// g_analysisParams first, since some passes read the global. Writes
// nTotalLoss and nEndDistance when a fibre end is found (both left alone
// otherwise).
//
// Returns 0 at once for fewer than 11 samples or a distance axis that does
// not rise from sample 0 to sample 1: the passes need both.
int AnalyzeTrace(AnalysisPoint* points, int n, AnalysisEvent* events, AnalysisParams& params);

// The driver's own steps between the passes, in the order it takes them.

// When the first candidate does not start at sample 0, puts a start
// candidate in front: its end is the launch dead zone D = (pulse + 10) x 6 /
// nSpacing samples (nSpacing below 1 counts as 1), or the sample before the
// next candidate when that starts within D. A full list drops its last
// candidate.
void InsertStartCandidate(EventCandidate* candidates, int& count, const AnalysisPoint* points, int n,
                          const AnalysisParams& params);

// The first two candidates closer than 0.0015 km are one: the first keeps
// the higher peak (raw levels) and takes the second's end.
void MergeFirstTwoCandidates(EventCandidate* candidates, int& count, const AnalysisPoint* raw, int n);

// Mean smoothing residual (raw against points) of the blocks of 501 samples
// starting every g_nNoiseBlock samples, into g_blockNoise. firstNoisy and
// firstLoud are the first block starts other than 0 above 0.005 dB and
// 0.05 dB, 0 for none.
void ScanBlockNoise(const AnalysisPoint* raw, const AnalysisPoint* points, int n, int& firstNoisy, int& firstLoud);

// The block scan above, then more smoothing between the candidates
// (records 0..count-1) of a noisy trace: 20 passes from the first noisy
// block when it starts beyond sample 500, and 30 passes from the first loud
// block whenever that starts behind the first noisy one.
void SmoothNoisySections(const AnalysisPoint* raw, AnalysisPoint* points, int n, const EventCandidate* candidates,
                         int count);

// Merges a reflection into the one in front of it when the second is more
// than 25 dB weaker, starts within max(3, pulse length in samples) of the
// first's fitted stretch and peaks less than 3 dB above the level in front of
// the first; the end flag moves along. Returns the new count.
int MergeReflectivePairs(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, int pulseNs);

// Below 6.0 km range with pulses over 10 ns, drops the non-reflective events
// (not the fibre end) that stretch more than max(4, 0.8 pulse lengths)
// samples behind their index. points must hold at least 2 samples. Returns
// the new count.
int PruneShortRangeEvents(const AnalysisPoint* points, AnalysisEvent* events, int m, const AnalysisParams& params);

// The first fibre-end event sets nTotalLoss and nEndDistance (both left
// alone without one); with bCutAtEnd the list ends there. Returns the new
// count.
int ReportFibreEnd(AnalysisEvent* events, int m, AnalysisParams& params);

// Event 0's distance becomes 0 and every later event gets the attenuation of
// the section in front of it from the cumulative losses. Two events on one
// sample have no section between them: their attenuation is 0 rather than an
// infinity that no integer field downstream could hold.
void SetSectionAttenuations(const AnalysisPoint* raw, int n, AnalysisEvent* events, int m);
