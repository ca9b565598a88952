#pragma once
// Second detection stage: where each reflective candidate ends, the
// non-reflective steps between the candidates, the event list built from
// both, and the first preparation of the events for measurement (loss
// estimate, start of strong steps, fit regions, touching reflections).
//
// Index ranges that would reach past the point arrays are clamped into
// [0, n-1]; inside the arrays the results are those of the plain arithmetic.

#include "analysis/engine_records.h"

// Window length in samples shared by the reflective-end and non-reflective
// searches: pulse/10/1000 km (0.004 km below 30 ns) over the sample spacing,
// at least 5.
int EventWindowSamples(const AnalysisPoint* points, int n, int pulseNs);

// True for the single-mode wavelengths (1310, 1550, 1490, 1625, 1650 and
// 1383 nm, each within 0.1 nm).
bool IsSingleModeWavelength(double wavelength);

// Sets the end index and end distance of candidates[0..c-1]. candidates[c]
// must be the closing record (its start is the data end): the last
// candidate's search stops there. `raw` is the unsmoothed copy; `fiberSlope`
// in dB/km (negative).
void AnalyzeReflectiveCandidates(const AnalysisPoint* points, int n, EventCandidate* candidates, int c, float noise,
                                 int dataEnd, const AnalysisPoint* raw, int pulseNs, double wavelength,
                                 float fiberSlope);

// Searches the stretch a..b for steps in the backscatter line, using the
// derivative of the section smoothing and g_blockNoise. `records` is the
// run's whole array (kMaxNonReflective records) of which `recordsSoFar` are
// filled; new records are written behind them. Returns how many were written.
int FindNonReflectiveCandidates(const AnalysisPoint* points, int n, int a, int b, NonReflectiveCandidate* records,
                                const DerivativeRecord* derivative, float fiberSlope, int recordsSoFar,
                                double wavelength, int pulseNs, float noise);

// Merges candidates[0..c-1] (candidates[c] is the closing record, whose
// start is the data end) and the non-reflective records into `events` in
// position order. Returns the number of events.
int BuildEvents(const AnalysisPoint* points, int n, const EventCandidate* candidates, int c,
                const NonReflectiveCandidate* records, int recordCount, AnalysisEvent* events);

// First loss estimate of every event from the fibre line (event 0: 0).
void EstimateEventLoss(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float fiberSlope,
                       double wavelength);

// Moves the event index of non-reflective events above 1.0 dB loss to the
// start of the first falling run behind it that drops more than 1.0 dB.
void RefineEventStart(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, const AnalysisParams& params);

// Sets the five region indices of events[0..m-1]. Writes the start index of
// a phantom record at events[m], so the array must have room for m + 1.
void SetEventRegions(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float fiberSlope);

// Short fibres measured with short pulses: moves the index of non-reflective
// events above 0.2 dB to where the level first falls clearly below the line.
void AdjustShortFiberEvents(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, float fiberSlope,
                            float noise, const AnalysisParams& params);

// Merges reflective events that touch (less than 4 samples apart, the first
// peaking less than 0.5 dB above its end) on the raw copy. Returns the new m.
int MergeAdjacentReflections(const AnalysisPoint* raw, int n, AnalysisEvent* events, int m);
