#pragma once
// Numeric groundwork of the analysis engine: straight-line fits over sample
// stretches, the noise measure, whole-trace and between-candidate smoothing
// (with the per-sample derivative), the data end, and the fibre line found
// by a Hough transform.
//
// Index ranges that reach past the ends of the point array are clamped into
// [0, n-1] wherever the function knows n; inside the array the results are
// exactly those of the unclamped arithmetic. Precision is deliberate
// throughout (float here, double there): the engine's thresholds sit on
// these roundings.

#include <cstdint>

#include "analysis/engine_records.h"

// Least-squares line y = dSlope * x + dIntercept (x in km, y in dB).
struct LineFit {
  double dSlope;      // dB/km
  double dIntercept;  // dB, the level at x = 0
};

// The line over samples a..b (swapped when a > b), sums in double. Fewer
// than two distinct x give NaN; every comparison with it is false, which the
// callers rely on. Always returns 1.
int FitLine(const AnalysisPoint* points, int n, int a, int b, LineFit& line);

// The line over a..b evaluated at x (km) in double, handed back as float;
// the level of sample b itself when a = b.
float FitLineValue(const AnalysisPoint* points, int n, int a, int b, float x);

// FitLine plus its residual spread: spread = 2 x (largest absolute
// deviation, each rounded to float, starting from -10000) / 6. spare is
// always 0. Always returns 1.
int FitLineMaxDeviation(const AnalysisPoint* points, int n, int a, int b, float& slope, float& intercept,
                        float& spread, int& spare);

// Mean of |Q[i].y - P[i].y| over i0..i1 inclusive, summed in float (rounded
// after every addition). 0 for an empty range.
float MeanAbsDifference(const AnalysisPoint* p, const AnalysisPoint* q, int i0, int i1);

// Centred moving average of width w in integer micro-dB, `passes` times;
// only samples a+w .. b-w are rewritten. 0 (nothing done) when b - a + 1 < 5
// or w < 1, else 1.
int SmoothTrace(AnalysisPoint* points, int a, int b, int passes, int n, int w);

// 5-point averages over the gaps between consecutive candidate records
// (records 0..k-1), never touching a candidate's own samples, and the slope
// of every sample from the first smoothed one to the last into `derivative`
// (may be null; must hold n zeroed records). 0 (nothing done) when
// b - a + 1 < 7 or n < 1, else 1.
int SmoothSections(AnalysisPoint* points, int a, int b, DerivativeRecord* derivative, int passes,
                   const EventCandidate* candidates, int k, int n);

// Where the trace sinks into the noise for good: the first place behind
// sample 100 where, after a dip below noise + 0.2 dB, more than 3 of the
// next 100 samples lie below that level. Writes the index and returns its x;
// n - 1 when there is no such place.
float FindDataEnd(const AnalysisPoint* points, int n, int& dataEnd, double noise, const AnalysisParams& params);

inline constexpr int kHoughRows = 500;
inline constexpr int kHoughColumns = 800;
// Vote counts of the fibre-line transforms; cleared at the start of each.
// The single-mode transform uses the first 400 rows.
extern int32_t g_houghVotes[kHoughRows][kHoughColumns];

// Fibre slope (dB/km, -0.99 .. 0 in 0.01 steps) and launch level (dB,
// 0.1-dB grid) of a single-mode trace from the samples a .. b-1. When no
// sample votes the result is slope -1.0 and level -51.5. Always returns 1.
int HoughFiberLine(const AnalysisPoint* points, int a, int b, float& slope, float& level);

// The same for multimode traces: slopes -1.5 .. -0.4 at 1300 nm
// (g_analysisParams.fWavelength), otherwise -3.5 .. -2.0. When no sample
// votes the result is slope -5.0 and level -51.5. Always returns 1.
int HoughFiberLineMultimode(const AnalysisPoint* points, int a, int b, float& slope, float& level);
