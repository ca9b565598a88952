/*
 * Numeric helpers for the engine's point arrays: least-squares lines summed in double (reused for
 * a value at x and for a residual spread), a mean absolute difference, integer micro-dB smoothing
 * of the whole trace, 5-point smoothing of the gaps between candidates, the index where the trace
 * sinks into the noise, and a Hough vote over slope and level. Both Hough functions clear and
 * refill the one global vote grid, so it holds only the votes of whichever ran last.
 */
#include "analysis/conditioning.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "platform/numeric.h"

// Rows are slope bins and columns are 0.1-dB level bins, shifted by an offset that depends on the
// noise floor.
int32_t g_houghVotes[kHoughRows][kHoughColumns];

namespace {

int ClampIndex(int i, int n) { return std::clamp(i, 0, n - 1); }

// Orders a..b and clamps both ends into the array. False when there is no
// sample at all.
bool ClampRange(int n, int& a, int& b) {
  if (n <= 0) return false;
  a = ClampIndex(a, n);
  b = ClampIndex(b, n);
  if (a > b) std::swap(a, b);
  return true;
}

bool WithinTenthOf(double v, double target) { return std::fabs(v - target) < 0.1; }

}  // namespace

int FitLine(const AnalysisPoint* points, int n, int a, int b, LineFit& line) {
  if (!ClampRange(n, a, b)) {
    // With no sample at all, both coefficients are NaN, just as for a single sample.
    line.dSlope = line.dIntercept = std::numeric_limits<double>::quiet_NaN();
    return 1;
  }
  const int m = b - a + 1;
  double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  for (int i = a; i <= b; ++i) {
    const double x = points[i].x;
    const double y = points[i].y;
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  // A single sample makes the denominator 0 and gives NaN. Two samples (0, 0) and (1, -0.2) give m
  // = 2, sx = 1, sy = -0.2, sxx = 1, sxy = -0.2, so slope = (-0.4 + 0.2) / (2 - 1) = -0.2 and
  // intercept = 0.
  line.dSlope = (m * sxy - sx * sy) / (m * sxx - sx * sx);
  line.dIntercept = (sy - sx * line.dSlope) / m;
  return 1;
}

float FitLineValue(const AnalysisPoint* points, int n, int a, int b, float x) {
  if (n <= 0) return std::numeric_limits<float>::quiet_NaN();
  a = ClampIndex(a, n);
  b = ClampIndex(b, n);
  // One sample is returned directly, because a fit over it would give NaN.
  if (a == b) return points[b].y;
  LineFit line;
  FitLine(points, n, a, b, line);
  return static_cast<float>(line.dSlope * x + line.dIntercept);
}

int FitLineMaxDeviation(const AnalysisPoint* points, int n, int a, int b, float& slope, float& intercept,
                        float& spread, int& spare) {
  LineFit line;
  FitLine(points, n, a, b, line);
  slope = static_cast<float>(line.dSlope);
  intercept = static_cast<float>(line.dIntercept);
  spare = 0;
  // With n <= 0 nothing is scanned, so spread becomes 2 x -10000 / 6, about -3333.3.
  float largest = -10000.0f;
  if (ClampRange(n, a, b)) {
    for (int i = a; i <= b; ++i) {
      const double y = points[i].y;
      const double x = points[i].x;
      const float dev = static_cast<float>(std::fabs(y - line.dSlope * x - line.dIntercept));
      if (dev > largest) largest = dev;
    }
  }
  spread = static_cast<float>((2 * largest) / 6.0);
  return 1;
}

float MeanAbsDifference(const AnalysisPoint* p, const AnalysisPoint* q, int i0, int i1) {
  if (i1 < i0) return 0.0f;
  float sum = 0.0f;
  for (int i = i0; i <= i1; ++i) sum += std::fabs(q[i].y - p[i].y);
  return sum / static_cast<float>(i1 - i0 + 1);
}

int SmoothTrace(AnalysisPoint* points, int a, int b, int passes, int n, int w) {
  // The length is taken in 64 bits so that extreme a and b cannot overflow.
  if (static_cast<int64_t>(b) - a + 1 < 5) return 0;
  if (w < 1 || n <= 0) return 0;
  ClampRange(n, a, b);

  // Levels as whole micro-dB, so that every pass averages exactly.
  std::vector<int32_t> s(static_cast<size_t>(n));
  // For example, -12.5 dB becomes -12500000, truncated toward zero.
  for (int i = 0; i < n; ++i) s[i] = plat::TruncToInt32(static_cast<double>(points[i].y) * 1e6);
  std::vector<int32_t> t = s;

  const int64_t lo = static_cast<int64_t>(a) + w;
  const int64_t hi = static_cast<int64_t>(b) - w;
  if (lo <= hi) {
    // With w = 5, h = 2, so each window covers i-2 .. i+2.
    const int h = (w - 1) / 2;  // h < w keeps every window inside a..b
    for (int pass = 0; pass < passes; ++pass) {
      int64_t sum = 0;
      for (int64_t j = lo - h; j <= lo + h; ++j) sum += s[j];
      for (int64_t i = lo; i <= hi; ++i) {
        // The running sum slides one step: the incoming sample s[i+h] is added and the leaving
        // sample s[i-h-1] is removed.
        if (i > lo) sum += static_cast<int64_t>(s[i + h]) - s[i - h - 1];
        t[i] = static_cast<int32_t>(sum / w);
      }
      // Only lo..hi are copied back, so the next pass averages this pass's output and the samples
      // outside keep their original levels.
      std::copy(t.begin() + lo, t.begin() + hi + 1, s.begin() + lo);
    }
    for (int64_t i = lo; i <= hi; ++i) points[i].y = static_cast<float>(s[i] / 1e6);
  }
  return 1;
}

int SmoothSections(AnalysisPoint* points, int a, int b, DerivativeRecord* derivative, int passes,
                   const EventCandidate* candidates, int k, int n) {
  if (static_cast<int64_t>(b) - a + 1 < 7) return 0;
  if (n <= 0) return 0;
  ClampRange(n, a, b);

  // work starts as a copy of the whole trace; the derivative later reads smoothed levels in the
  // gaps and the original levels elsewhere.
  std::vector<AnalysisPoint> work(points, points + n);
  int lo = b;
  int hi = 0;
  for (int j = 0; j + 1 < k; ++j) {
    const int e = candidates[j].nEnd;
    const int s = candidates[j + 1].nStart;
    if (s - 2 < a || e + 2 > b) continue;
    // The window i-2 .. i+2 then stays at least 2 samples clear of both candidates. For example, e
    // = 100 and s = 130 give first = 104 and last = 127.
    const int first = std::max(a, e + 2) + 2;
    // The 5-sample window of the last sample must stay inside the trace.
    const int last = std::min({s - 3, b, n - 3});
    // A gap needs at least 5 smoothable samples.
    if (last - first < 4) continue;
    lo = std::min(lo, first);
    hi = std::max(hi, last);
    for (int pass = 0; pass < passes; ++pass) {
      for (int i = first; i <= last; ++i) {
        const double sum = static_cast<double>(points[i - 2].y) + points[i - 1].y + points[i].y + points[i + 1].y +
                           points[i + 2].y;
        work[i].y = static_cast<float>(sum / 5.0);
      }
      // Each pass reads only old values and then writes back, so pass p smooths the result of pass
      // p-1.
      for (int i = first; i <= last; ++i) points[i].y = work[i].y;
    }
  }

  if (derivative) {
    // This runs from the first smoothed sample to the last one across all gaps, including
    // candidate samples in between. When no gap qualified, lo = b and hi = 0, and nothing is
    // written.
    for (int i = lo; i < hi; ++i) {
      derivative[i].nIndex = i;
      derivative[i].dSlope = (static_cast<double>(work[i + 1].y) - work[i].y) /
                             (static_cast<double>(work[i + 1].x) - work[i].x);
    }
  }
  return 1;
}

float FindDataEnd(const AnalysisPoint* points, int n, int& dataEnd, double noise, const AnalysisParams& params) {
  if (n <= 0) {
    dataEnd = 0;
    return 0.0f;
  }
  const double threshold = noise + 0.2;
  // On the two longest ranges the count starts right behind the first dip.
  const bool longRange = WithinTenthOf(params.fRange, 240.0) || WithinTenthOf(params.fRange, 160.0);
  // Scanning starts at sample 100; when n <= 100, the result is n - 1.
  int i = 100;
  while (i < n) {
    if (points[i].y >= threshold) {
      ++i;
      continue;
    }
    ++i;
    if (i >= n - 1) break;
    // On short ranges, the whole dip is skipped before counting, so the count looks at what
    // follows it.
    if (!longRange)
      while (i < n && points[i].y <= threshold) ++i;
    // The window is i .. min(i+100, n-1)-1. If more than 3 samples in it are below the threshold,
    // i itself becomes the data end; otherwise the scan resumes at i.
    const int stop = std::min(i + 100, n - 1);
    int below = 0;
    for (int j = i; j < stop; ++j)
      if (points[j].y < threshold) ++below;
    if (below > 3) break;
  }
  if (i >= n) i = n - 1;
  dataEnd = i;
  return points[i].x;
}

namespace {

// The samples a, a+s, ... of each quarter of a .. b-1 (the stepping restarts
// at every quarter boundary).
template <typename Vote>
void VoteQuarters(const AnalysisPoint* points, int a, int b, Vote vote) {
  // The step depends on the end index b, not on the length: b = 12000 gives step 4.
  const int step = b > 15000 ? 6 : b > 10000 ? 4 : b > 5000 ? 2 : 1;
  // For a = 0 and b = 1000, the bounds are 0, 250, 500, 750 and 1000.
  const int bounds[5] = {a, a + (b - a) / 4, a + (b - a) / 2, a + 3 * (b - a) / 4, b};
  for (int q = 0; q < 4; ++q)
    for (int i = bounds[q]; i < bounds[q + 1]; i += step) vote(points[i]);
}

// The cell with the most votes; the first one scanned wins a tie, and cell
// (0, 0) wins when nothing voted.
void FindWinner(int rows, int& bestRow, int& bestCol) {
  bestRow = 0;
  bestCol = 0;
  // Only a strictly larger count replaces the current best.
  int32_t best = g_houghVotes[0][0];
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < kHoughColumns; ++c)
      if (g_houghVotes[r][c] > best) {
        best = g_houghVotes[r][c];
        bestRow = r;
        bestCol = c;
      }
}

}  // namespace

int HoughFiberLine(const AnalysisPoint* points, int a, int b, float& slope, float& level) {
  const float noise = static_cast<float>(g_dNoiseFloor);
  // This places a level of noise + 37 dB near column 400. For example, a noise floor of -50 gives
  // offset 530, and c = -13 maps to column 400.
  const int offset = plat::TruncToInt32(400.0 - (noise + 37.0) * 10.0);
  std::memset(g_houghVotes, 0, sizeof g_houghVotes);
  VoteQuarters(points, a, b, [offset](const AnalysisPoint& pt) {
    // m is single precision and steps by the double 0.01, so it drifts: the
    // 101st value lies just below 0.
    for (float m = -1.0f; m < 0; m = static_cast<float>(m + 0.01)) {
      const float c = pt.y - m * pt.x;
      // For example, m = -0.5 maps to row 100. Row 0, which is m = -1.0, fails row > 0 and gets no
      // votes.
      const int row = plat::TruncToInt32(200 * m) + 200;
      const int col = plat::TruncToInt32(10 * c) + offset;
      if (row > 0 && row < 400 && col > 0 && col < kHoughColumns) ++g_houghVotes[row][col];
    }
  });
  int row, col;
  FindWinner(400, row, col);
  // This inverts the binning: row 100 gives -0.5, and column 400 with offset 530 gives -13.0 dB.
  slope = static_cast<float>((row - 200) / 200.0);
  level = static_cast<float>((col - offset) / 10.0);
  return 1;
}

int HoughFiberLineMultimode(const AnalysisPoint* points, int a, int b, float& slope, float& level) {
  const int offset = plat::TruncToInt32(400.0 - (g_dNoiseFloor + 37.0) * 10.0);
  const bool at1300 = WithinTenthOf(g_analysisParams.fWavelength, 1300.0);
  const double mFirst = at1300 ? -1.5 : -3.5;
  const double mLimit = at1300 ? -0.4 : -2.0;
  std::memset(g_houghVotes, 0, sizeof g_houghVotes);
  VoteQuarters(points, a, b, [=](const AnalysisPoint& pt) {
    for (double m = mFirst; m < mLimit; m += 0.01) {
      // The level is held in single precision as in the single-mode vote.
      const float c = static_cast<float>(pt.y - m * pt.x);
      // For example, m = -2.0 maps to row 300 and m = -3.5 to row 150, both inside the grid.
      const int row = plat::TruncToInt32(100 * m) + 500;
      const int col = plat::TruncToInt32(10 * c) + offset;
      if (row > 0 && row < kHoughRows && col > 0 && col < kHoughColumns) ++g_houghVotes[row][col];
    }
  });
  int row, col;
  FindWinner(kHoughRows, row, col);
  // This inverts the binning: row 300 gives -2.0 dB/km.
  slope = static_cast<float>((row - 500) / 100.0);
  level = static_cast<float>((col - offset) / 10.0);
  return 1;
}
