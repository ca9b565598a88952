#include "analysis/measure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/msgbox.h"
#include "platform/numeric.h"
#include "platform/textcodec.h"

namespace {

int g_paintDepth = 0;

// trunc(f), plus 1 when the first decimal is 5 or more: half up for positive
// values, truncation toward zero for negative ones.
template <typename T>
int RoundHalfUp(T f) {
  int whole = plat::TruncToInt32(f);
  if (plat::TruncToInt32(f * T(10)) % 10 >= 5) ++whole;
  return whole;
}

// An unknown file kind: the conversion names itself in a box, except while a
// window paints.
void UnknownKind(const char* operation) {
  if (!MeasurePaintScope::Active()) plat::MessageBox(operation, plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

}  // namespace

MeasurePaintScope::MeasurePaintScope() { ++g_paintDepth; }
MeasurePaintScope::~MeasurePaintScope() { --g_paintDepth; }
bool MeasurePaintScope::Active() { return g_paintDepth > 0; }

double FAbsF(float v) { return std::fabs(static_cast<double>(v)); }

float GetDistance_Position(int kind, const SorRecord& sor, const TrcRecord& trc, double range, int index) {
  return COtdrDoc::GetDistance_Position(index, kind, sor, trc, range);
}

float RoundToDecimals(float x, int n) { return COtdrDoc::RoundDecimals(x, n); }

double COtdrDoc::LeastSquaresValue(int a, int b, int x, int n, const double* level) {
  // Both ends must lie in 0 .. n-2.
  if (a < 0 || b < 0 || a >= n - 1 || b >= n - 1) return kNoValueD;
  double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
  for (int i = a; i <= b; ++i) {
    const double di = i;
    const double y = level[i];
    sx += di;
    sy += y;
    sxx += di * di;
    sxy += di * y;
  }
  const double count = static_cast<double>(b) - a + 1;
  const double det = count * sxx - sx * sx;  // 0 for one sample and for b < a
  if (det == 0.0) return kNoValueD;
  const double slope = (count * sxy - sx * sy) / det;
  return x * slope + (sy - slope * sx) / count;
}

int COtdrDoc::GetPosition_Distance(float d) const {
  switch (m_nTraceFileKind) {
    case 0: {
      const int last = m_nPoints - 1;
      if (last < 0 || m_dRange == 0.0) return 0;
      const int count = m_sorRecord.data.groups[0].pointCount;
      const float v = static_cast<float>(static_cast<float>(count - 1) * d / m_dRange);
      if (!(v > 0.0f)) return 0;  // negative distances and NaN
      if (v >= static_cast<float>(last)) return last;
      return std::clamp(RoundHalfUp(v), 0, last);
    }
    case 1: {
      const int n = std::min(m_nPoints, kTrcMaxPoints);
      if (n <= 0) return 0;
      const TrcPoint* pts = m_trcRecord.points;
      const float xLast = pts[n - 1].distance;
      if (xLast == 0.0f || !std::isfinite(xLast)) return 0;
      const float target = RoundDecimals(d, 3);
      const float g = static_cast<float>(n) * target / xLast;
      // The guess may run past the count (the window then starts at the
      // last point); it is only held where the conversion stays defined.
      int guess;
      if (!(g < static_cast<float>(n) + 5.0f)) guess = n + 5;  // also NaN
      else if (!(g > -1.0f)) guess = -1;
      else guess = plat::TruncToInt32(g);
      int start = guess < 5 ? 0 : guess - 5;
      start = std::min(start, n - 1);
      const int stop = (start + 10) % n;
      // Near the end the window wraps: stop < start leaves the start.
      int best = start;
      float bestDiff = 1000.0f;
      for (int j = start; j <= stop; ++j) {
        const float diff = std::fabs(RoundDecimals(pts[j].distance, 3) - target);
        if (diff < bestDiff) {
          bestDiff = diff;
          best = j;
        }
      }
      return best;
    }
    default:
      UnknownKind("GetPosition_Distance");
      return 0;
  }
}

float COtdrDoc::GetDistance_Position(int i, int kind, const SorRecord& sor, const TrcRecord& trc, double range) {
  switch (kind) {
    case 0: {
      const int count = sor.data.groups[0].pointCount;
      if (count < 2) return 0.0f;
      return static_cast<float>(i * range / (count - 1));
    }
    case 1: {
      const int count = std::clamp(trc.pointCount, 0, kTrcMaxPoints);
      if (count == 0) return 0.0f;
      return trc.points[std::clamp(i, 0, count - 1)].distance;
    }
    default:
      UnknownKind("GetDistance_Position");
      return 0.0f;
  }
}

int64_t EventFrameOffsetTime(const SorRecord& sor) {
  return static_cast<int64_t>(sor.gen.userOffset) - static_cast<int64_t>(sor.fxd.acquisitionOffset);
}

double EventFrameOffsetKm(const SorRecord& sor) {
  const int gi = sor.fxd.groupIndex;
  if (gi == 0) return 0.0;
  return static_cast<double>(EventFrameOffsetTime(sor)) * kLightTime / gi;
}

EventFrame::EventFrame(int kind, const SorRecord& sor) : offsetKm_(kind == 0 ? EventFrameOffsetKm(sor) : 0.0) {}

double EventRowSampleKm(double rowKm, int kind, const SorRecord& sor) { return EventFrame(kind, sor).SampleKm(rowKm); }

double SampleKmToRowKm(double sampleKm, int kind, const SorRecord& sor) {
  return EventFrame(kind, sor).RowKm(sampleKm);
}

int COtdrDoc::TimeToSampleIndex(int t, int /*kind*/, const SorRecord& sor) {
  // In float: the integer quotient of DS / 10000 would shift every index.
  // The time is moved into the samples' frame first (a whole number of
  // 100 ps units, so a file without offsets divides exactly as before).
  const float perSample = static_cast<float>(sor.fxd.dataSpacing[0]) / 10000.0f;
  if (!(perSample > 0.0f)) return 0;
  return RoundHalfUp(static_cast<float>(static_cast<int64_t>(t) + EventFrameOffsetTime(sor)) / perSample);
}

int COtdrDoc::DistanceToEventTime(float d) const {
  const int gi = m_sorRecord.fxd.groupIndex;
  if (gi == 0) return 0;
  return RoundHalfUp(d / (kLightTime / gi));
}

double COtdrDoc::EventTimeToDistance(int t, int /*kind*/, const SorRecord& sor) {
  const int gi = sor.fxd.groupIndex;
  if (gi == 0) return 0.0;
  return t * kLightTime / gi;
}

float COtdrDoc::CalcSpliceLoss(int k) const {
  if (k != 0 && k != 1) return kNoValue;
  const AuxMarker* e = m_insLossMarkers + 4 * k;
  if (e[0].nIndex == e[1].nIndex || e[2].nIndex == e[3].nIndex) return kNoValue;
  const int m = k == 0 ? m_nMarkerA : m_nMarkerB;
  const int n = std::min(m_nPoints, kMaxLevels);
  const double before = LeastSquaresValue(e[0].nIndex, e[1].nIndex, m, n, m_dLevel);
  const double after = LeastSquaresValue(e[2].nIndex, e[3].nIndex, m, n, m_dLevel);
  // Either fit missing means no loss, not the 0 that 1e10 - 1e10 would give.
  if (before == kNoValueD || after == kNoValueD) return kNoValue;
  return static_cast<float>(after - static_cast<float>(before));
}

float COtdrDoc::CalcReflectance(int k) const {
  if (k != 0 && k != 1) return kNoValue;
  const AuxMarker* r = m_reflMarkers + 3 * k;
  if (r[0].nIndex == r[1].nIndex) return kNoValue;
  const int n = std::min(m_nPoints, kMaxLevels);
  const double line = LeastSquaresValue(r[0].nIndex, r[1].nIndex, r[2].nIndex, n, m_dLevel);
  if (line == kNoValueD) return kNoValue;
  const double peak = r[2].dValue;
  const double h = std::fabs(m_dSelectedOffset) <= 1e-10 ? std::fabs(line - peak)
                                                          : std::fabs(line - (peak - m_dSelectedOffset));
  if (h <= 0.001) return -70.0f;
  const double p = std::pow(10.0, 2.0 * h / 10.0);
  if (p <= 1.0) return kNoValue;

  // Backscatter term; the pulse width enters in microseconds, so it must be
  // divided in floating point, and a width of 0 leaves nothing to measure.
  const bool sor = m_nTraceFileKind == 0;
  double backscatter = 0.0;
  if (sor) {
    const int pulse = static_cast<int16_t>(m_sorRecord.fxd.pulseWidth[0]);
    if (pulse <= 0) return kNoValue;
    const int bc = static_cast<int16_t>(m_sorRecord.fxd.backscatter);
    // Mode 100 files store the coefficient without the 30 dB offset, as the
    // Parameters window reads them.
    const double offset = m_sorRecord.user.backscatterMode == 100 ? 0.0 : 30.0;
    backscatter = (bc / 10.0 - offset) - 10.0 * std::log10(pulse / 1000.0);
  } else if (m_nTraceFileKind == 1) {
    const double pulse = m_trcRecord.pulseWidth;
    if (!(pulse > 0.0)) return kNoValue;
    backscatter = m_trcRecord.backscatter - 10.0 * std::log10(pulse / 1000.0);
  }
  double refl = 10.0 * std::log10(p - 1.0) - backscatter;
  if (sor) refl += m_sorRecord.user.ReflAdjust / 1000.0;
  if (!std::isfinite(refl)) return kNoValue;
  return static_cast<float>(refl);
}

namespace {

// The first and last index of the run of equal levels that holds i.
void RunAround(const double* level, int n, int i, int& first, int& last) {
  first = last = i;
  while (first > 0 && level[first - 1] == level[i]) --first;
  while (last + 1 < n && level[last + 1] == level[i]) ++last;
}

bool InFlatRun(const double* level, int n, int i) {
  int first, last;
  RunAround(level, n, i, first, last);
  return last - first + 1 >= kFlatRunSamples;
}

// A fit window [a, b] of a stretch of fibre: clipped to the samples [lo, hi]
// between the neighbouring events, with a flat run at either end cut off
// (a one-sample window moves past the run). False when the window lies off
// the stretch, nothing of the fibre is left or a flat run lies inside.
bool FitWindowOnFibre(const double* level, int n, int lo, int hi, int& a, int& b) {
  lo = std::max(lo, 0);
  hi = std::min(hi, n - 1);
  if (lo > hi) return false;
  if (a > b || b < lo || a > hi) return false;
  int first, last;
  if (a == b) {
    // One sample: the first one past a flat run it lies on.
    RunAround(level, n, a, first, last);
    if (last - first + 1 >= kFlatRunSamples) a = b = last + 1;
    return a <= hi;
  }
  a = std::max(a, lo);
  b = std::min(b, hi);
  RunAround(level, n, a, first, last);
  if (last - first + 1 >= kFlatRunSamples) a = std::max(a, last + 1);
  if (a > b) return false;
  RunAround(level, n, b, first, last);
  if (last - first + 1 >= kFlatRunSamples) b = std::min(b, first - 1);
  if (a > b) return false;
  for (int i = a; i <= b; i = last + 1) {
    RunAround(level, n, i, first, last);
    if (std::min(last, b) - i + 1 >= kFlatRunSamples) return false;
  }
  return true;
}

// The first sample of [a, b) from which the samples lie on the fibre's
// line (a when no line can be fitted). Past the first sample within
// kCoarseDb of the line of the later half (clear of a clipped receiver and
// the launch echo's peak), the first start from which the window's fitted
// level at a no longer moves as the start moves on, by more than the
// fibre's own scatter (the rms of the later half about its line, at least
// kSteadyDb), over two steps of a sixteenth of the window. A receiver still
// recovering, or the tail of the launch echo, stands tenths of a dB off the
// fibre over a dozen samples and pulls every fit that takes it in; the
// half-dB test alone took them in and lifted the launch by as much. A
// point-by-point test against a line fails the other way on real fibre,
// whose level wanders by a few hundredths over hundreds of samples.
// steady, when given, tells whether such a start was found (not the
// fallback).
constexpr double kCoarseDb = 0.5;
constexpr double kSteadyDb = 0.005;

int FirstSampleOnLine(const double* level, int n, int a, int b, bool* steady = nullptr) {
  if (steady) *steady = false;
  b = std::min(b, n - 1);
  const int mid = a + (b - a) / 2;
  if (a < 0 || b - mid < 2) return a;
  const double at0 = COtdrDoc::LeastSquaresValue(mid, b, 0, n, level);
  const double at1 = COtdrDoc::LeastSquaresValue(mid, b, 1, n, level);
  if (at0 == kNoValueD || at1 == kNoValueD) return a;
  const auto off = [&](int i) { return level[i] - (at0 + i * (at1 - at0)); };
  double squares = 0.0;
  for (int i = mid; i <= b; ++i) squares += off(i) * off(i);
  int from = a;
  while (from < mid && std::fabs(off(from)) > kCoarseDb) ++from;
  const double tolerance = std::max(kSteadyDb, std::sqrt(squares / (b - mid + 1)));
  // Sums over [i, b] for every start i, relative to a, so that the level
  // fitted from any start is at hand.
  const auto m = static_cast<size_t>(b - a + 1);
  std::vector<std::array<double, 4>> sums(m + 1, {0.0, 0.0, 0.0, 0.0});
  for (size_t j = m; j-- > 0;) {
    const double x = static_cast<double>(j), y = level[a + static_cast<int>(j)];
    const auto& s = sums[j + 1];
    sums[j] = {s[0] + x, s[1] + y, s[2] + x * x, s[3] + x * y};
  }
  const auto levelAtStart = [&](int i) {
    const auto& s = sums[static_cast<size_t>(i - a)];
    const double count = b - i + 1;
    const double d = count * s[2] - s[0] * s[0];
    const double slope = (count * s[3] - s[0] * s[1]) / d;
    return (s[1] - slope * s[0]) / count;
  };
  const int step = std::max(2, (b - a) / 16);
  for (int i = from; i + 2 * step <= mid; ++i) {
    const double l0 = levelAtStart(i), l1 = levelAtStart(i + step), l2 = levelAtStart(i + 2 * step);
    if (std::fabs(l0 - l1) <= tolerance && std::fabs(l1 - l2) <= tolerance) {
      if (steady) *steady = true;
      return i;
    }
  }
  return from + 2 * step > mid ? from : mid;
}

int EventSample(const SorRecord& sor, int i) {
  return COtdrDoc::TimeToSampleIndex(static_cast<int>(sor.key.events[i].propagationTime), 0, sor);
}

int KeyEventTotal(const SorRecord& sor) { return std::clamp<int>(sor.key.eventCount, 0, kSorMaxKeyEvents); }

// A launch fit is trusted only on fibre close enough to the zero point for
// its line to reach it: at least kLaunchFitSamples samples, the zero point
// no further from the window than kLaunchReach times the window's length,
// and the window's line within kOnLineDb of the line of the later half of
// the stretch [s0, s1] it lies on (a clipped receiver, its recovery or the
// launch echo stand far off the fibre's line), in the samples' own units:
// kOnLineDb at a scale factor of 1000, in proportion at any other. Real
// files give windows of 7 samples two thousand samples away, or on the
// clipped launch 10 dB off the fibre.
constexpr int kLaunchFitSamples = 20;
constexpr int kLaunchReach = 3;
constexpr double kOnLineDb = 1.0;

bool TrustedLaunchWindow(const double* level, int n, int a, int b, int origin, int s0, int s1, double scale) {
  if (b - a + 1 < kLaunchFitSamples) return false;
  if (std::abs(a - origin) > kLaunchReach * (b - a)) return false;
  if (!FitWindowOnFibre(level, n, s0, s1, s0, s1)) return true;  // nothing to judge it by
  const int mid = s0 + (s1 - s0) / 2;
  if (s1 - mid < 2) return true;
  for (const int x : {a, b}) {
    const double own = COtdrDoc::LeastSquaresValue(a, b, x, n, level);
    const double fibre = COtdrDoc::LeastSquaresValue(mid, s1, x, n, level);
    if (own == kNoValueD || fibre == kNoValueD) return own != kNoValueD;
    if (std::fabs(own - fibre) > kOnLineDb * scale) return false;
  }
  return true;
}

// The least-squares line over the samples [x0, x1]: its slope a sample,
// the samples' rms about it and the slope's standard error (ok false where
// no line can be fitted).
struct LineFit {
  bool ok = false;
  double slope = 0.0, rms = 0.0, slopeError = 0.0;
};

LineFit FitLine(const double* level, int n, int x0, int x1) {
  LineFit fit;
  const double at0 = COtdrDoc::LeastSquaresValue(x0, x1, x0, n, level);
  const double at1 = COtdrDoc::LeastSquaresValue(x0, x1, x0 + 1, n, level);
  if (at0 == kNoValueD || at1 == kNoValueD) return fit;
  double squares = 0.0;
  for (int i = x0; i <= x1; ++i) {
    const double off = level[i] - (at0 + (i - x0) * (at1 - at0));
    squares += off * off;
  }
  const double count = x1 - x0 + 1;
  fit.ok = true;
  fit.slope = at1 - at0;
  fit.rms = std::sqrt(squares / count);
  fit.slopeError = fit.rms * std::sqrt(12.0 / (count * count * count));
  return fit;
}

// The fibre's own line over the stretch [s0, s1] between two events: fillers
// are cut from its ends, it starts where the samples join the line of its
// later half (past an event's echo and a clipped or recovering receiver),
// and it must keep kLaunchFitSamples samples; otherwise there is no line
// (ok false). rms is the samples' scatter about it.
struct StretchLine {
  bool ok = false;
  int a = 0, b = 0;
  double rms = 0.0;
};

StretchLine FitStretch(const double* level, int n, int s0, int s1, bool* steady = nullptr) {
  StretchLine line;
  int a = s0, b = s1;
  if (steady) *steady = false;
  if (!FitWindowOnFibre(level, n, s0, s1, a, b) || a == b) return line;
  a = FirstSampleOnLine(level, n, a, b, steady);
  if (b - a + 1 < kLaunchFitSamples) return line;
  const LineFit fit = FitLine(level, n, a, b);
  if (!fit.ok) return line;
  line.ok = true;
  line.a = a;
  line.b = b;
  line.rms = fit.rms;
  return line;
}

// The stored time of an event without one.
constexpr uint32_t kUndefinedEventTime = 0x80000000u;

// An event's echo on the trace, in samples: the pulse's length in the fibre
// over the round trip (pulse ns x 10 time units of 100 ps, halved; a sample
// is DS / 10000 units), rounded up. 0 without a pulse width or spacing.
int EchoSamples(const SorRecord& sor) {
  const double perSample = sor.fxd.dataSpacing[0] / 10000.0;
  if (!(perSample > 0.0)) return 0;
  return static_cast<int>(std::min(std::ceil(sor.fxd.pulseWidth[0] * 5.0 / perSample), 1e6));
}

// How far past an event its echo and the receiver's recovery may reach: a
// pulse length in time (pulse ns x 10 units, twice the echo's length on the
// trace, the reach the reanalysis places a start within) and 2 samples.
int EchoReachSamples(const SorRecord& sor) {
  const double perSample = sor.fxd.dataSpacing[0] / 10000.0;
  if (!(perSample > 0.0)) return 2;
  return static_cast<int>(std::min(sor.fxd.pulseWidth[0] * 10.0 / perSample, 1e6)) + 2;
}

// A section window's line stays on the stretch's within the fibre's scatter
// (kOnStretchRms times the stretch's rms about its line, at least
// kOnStretchDb) at both of the window's ends.
constexpr double kOnStretchRms = 3.0;
constexpr double kOnStretchDb = 0.02;

bool WindowOnStretch(const double* level, int n, int a, int b, const StretchLine& line) {
  const double tolerance = std::max(kOnStretchDb, kOnStretchRms * line.rms);
  for (const int x : {a, b}) {
    const double own = COtdrDoc::LeastSquaresValue(a, b, x, n, level);
    const double fibre = COtdrDoc::LeastSquaresValue(line.a, line.b, x, n, level);
    if (own == kNoValueD || fibre == kNoValueD || std::fabs(own - fibre) > tolerance) return false;
  }
  return true;
}

// A launch window runs parallel to the fibre of the later half of the
// stretch [s0, s1] it lies on: their slopes differ by no more than
// kOnStretchRms standard errors, or by too little to move the window's
// level at the zero point by kOnStretchDb. A receiver still recovering
// slowly from the front reflection stands only hundredths of a dB below
// the fibre, within the samples' scatter of any line that takes it in, but
// rises towards the fibre faster than the fibre falls: a window on it meets
// the zero point a tenth of a dB low.
bool LaunchWindowParallel(const double* level, int n, int a, int b, int origin, int s0, int s1) {
  const int mid = s0 + (s1 - s0) / 2;
  if (s1 - mid + 1 < kLaunchFitSamples || b - a + 1 < kLaunchFitSamples) return true;  // nothing to judge it by
  const LineFit own = FitLine(level, n, a, b), fibre = FitLine(level, n, mid, s1);
  if (!own.ok || !fibre.ok) return true;
  const double slopes = std::fabs(own.slope - fibre.slope);
  return slopes <= kOnStretchRms * std::hypot(own.slopeError, fibre.slopeError) ||
         slopes * std::fabs(a + (b - a) / 2.0 - origin) <= kOnStretchDb;
}

// The nearest step inside a stretch's line, from sample start on: where the
// samples' mean offsets from the line over two blocks either side of a gap
// of an echo's length first differ by more than kStepDb and four times a
// block mean's scatter, the largest such jump within a block from there.
// The first sample of the gap, where the step begins to rise; -1 where
// there is none. A receiver's recovery can move neighbouring blocks as far
// apart: the caller starts past it and tells the two by the fibre either
// side.
constexpr double kStepDb = 0.1;

int StepInStretch(const double* level, int n, const StretchLine& line, int echo, int start) {
  const int gap = std::max(1, echo);
  const int block = std::max(kLaunchFitSamples, (line.b - line.a) / 32);
  if (line.b - line.a + 1 < 2 * block + gap) return -1;
  const double at0 = COtdrDoc::LeastSquaresValue(line.a, line.b, line.a, n, level);
  const double at1 = COtdrDoc::LeastSquaresValue(line.a, line.b, line.a + 1, n, level);
  if (at0 == kNoValueD || at1 == kNoValueD) return -1;
  // sums[j]: the offsets of the samples line.a .. line.a + j - 1.
  std::vector<double> sums(static_cast<size_t>(line.b - line.a + 2), 0.0);
  for (int i = line.a; i <= line.b; ++i)
    sums[static_cast<size_t>(i - line.a + 1)] =
        sums[static_cast<size_t>(i - line.a)] + level[i] - (at0 + (i - line.a) * (at1 - at0));
  const auto mean = [&](int from) {
    return (sums[static_cast<size_t>(from - line.a + block)] - sums[static_cast<size_t>(from - line.a)]) / block;
  };
  const double threshold = std::max(kStepDb, 4.0 * line.rms / std::sqrt(static_cast<double>(block)));
  int step = -1;
  double largest = threshold;
  const int first = std::max(line.a, start) + block;
  for (int i = first; i + gap + block - 1 <= line.b && (step < 0 || i < step + block); ++i) {
    const double jump = std::fabs(mean(i + gap) - mean(i - block));
    if (jump > largest) {
      largest = jump;
      step = i;
    }
  }
  return step;
}

// The lines of fibre either side of a step at sample at stand apart there
// by more than kStepDb and the fibre's scatter, and run parallel: their
// slopes differ by no more than kOnStretchRms standard errors, or their
// offset changes along the nearer line by no more than kOnStretchDb or a
// quarter of the step (real fibre's slope wanders more than its noise
// says). A receiver's recovery falls steeply towards the fibre's line,
// by as much as it stands off it, and passes for no step.
bool StepBetween(const double* level, int n, const StretchLine& near, const StretchLine& far, int at) {
  const auto line = [&](const StretchLine& l, int x) { return COtdrDoc::LeastSquaresValue(l.a, l.b, x, n, level); };
  const auto slopeError = [](const StretchLine& l) {
    const double count = l.b - l.a + 1;
    return l.rms * std::sqrt(12.0 / (count * count * count));
  };
  const double step = std::fabs(line(near, at) - line(far, at));
  if (step <= std::max(kStepDb, kOnStretchRms * std::max(near.rms, far.rms))) return false;
  const double slopes = std::fabs((line(near, 1) - line(near, 0)) - (line(far, 1) - line(far, 0)));
  return slopes <= kOnStretchRms * std::hypot(slopeError(near), slopeError(far)) ||
         slopes * (near.b - near.a) <= std::max(kOnStretchDb, step / 4.0);
}

// The line of the part of the stretch [s0, s1] nearest its start that keeps
// one line. The stretch's own line starts where the samples join its later
// half; where fibre before that join runs parallel to it, a step lies
// between (an event the table no longer lists, after a Delete), and the
// fibre in front of the step is the one nearest s0. A receiver's recovery
// or a bend is no step: its offset from the later line changes along it.
//
// Where no start of the stretch gives a steady level, the samples still bend
// at the stretch's middle (a receiver recovering over most of it): the
// search goes on over what lies past there, until a start is steady or too
// few samples are left, before any nearer part is sought.
StretchLine NearestStretch(const double* level, int n, int s0, int s1, int echo) {
  StretchLine line;
  for (int from = s0;;) {
    bool steady = false;
    line = FitStretch(level, n, from, s1, &steady);
    if (!line.ok || steady || line.a <= from) break;
    from = line.a;
  }
  for (int k = 0; k < 8 && line.ok; ++k) {
    // The part in front must itself keep one line, its scatter within
    // kOnStretchRms times the line's (at least kOnStretchDb): an event's
    // echo inside it (a Delete took that event away) scatters its samples
    // by dB, and that scatter made any offset pass the test below. Such a
    // part ends an echo before the sample furthest off its line, where
    // that lies in its later half.
    const double oneLine = kOnStretchRms * std::max(line.rms, kOnStretchDb);
    StretchLine near = FitStretch(level, n, s0, line.a - std::max(1, echo));
    for (int cut = 0; cut < 4 && near.ok && near.rms > oneLine; ++cut) {
      const double at0 = COtdrDoc::LeastSquaresValue(near.a, near.b, near.a, n, level);
      const double at1 = COtdrDoc::LeastSquaresValue(near.a, near.b, near.a + 1, n, level);
      int worst = near.a;
      for (int i = near.a; i <= near.b; ++i)
        if (std::fabs(level[i] - (at0 + (i - near.a) * (at1 - at0))) >
            std::fabs(level[worst] - (at0 + (worst - near.a) * (at1 - at0))))
          worst = i;
      // Off at its start it is a recovery, which FitStretch has begun past
      // as far as it could: not fibre to read.
      if (worst - near.a < (near.b - near.a) / 2) break;
      near = FitStretch(level, n, s0, worst - std::max(1, echo));
    }
    if (!near.ok || near.rms > oneLine) break;
    const auto offset = [&](int x) {
      return COtdrDoc::LeastSquaresValue(near.a, near.b, x, n, level) -
             COtdrDoc::LeastSquaresValue(line.a, line.b, x, n, level);
    };
    const double tolerance = std::max(kOnStretchDb, kOnStretchRms * std::max(near.rms, line.rms));
    if (std::fabs(offset(near.a) - offset(near.b)) > tolerance) break;
    line = near;
  }
  // A line drawn across a step the table does not list (one below the
  // thresholds, a gain the analysis leaves out) meets neither fibre: the
  // part in front of the nearest such step is the fibre nearest s0, where
  // the fibre behind the step (up to the next one) runs parallel to it. A
  // receiver still recovering bends away from the fibre instead; steps are
  // sought only past a pulse length in time of recovery.
  const int recovered = s0 + 2 * echo;
  for (int k = 0; k < 8 && line.ok; ++k) {
    const int step = StepInStretch(level, n, line, echo, recovered);
    if (step < 0) break;
    const StretchLine near = FitStretch(level, n, line.a, step - 1);
    StretchLine far = FitStretch(level, n, step + std::max(1, echo), line.b);
    const int next = far.ok ? StepInStretch(level, n, far, echo, far.a) : -1;
    if (next >= 0) far = FitStretch(level, n, far.a, next - 1);
    if (!near.ok || !far.ok || !StepBetween(level, n, near, far, step)) break;
    line = near;
  }
  return line;
}

// How far the two halves of the line [a, b] bend apart: the difference of
// their slopes over half the window, in dB.
double HalvesBend(const double* level, int n, int a, int b) {
  const int mid = a + (b - a) / 2;
  const auto slope = [&](int x0, int x1) {
    return COtdrDoc::LeastSquaresValue(x0, x1, x0 + 1, n, level) - COtdrDoc::LeastSquaresValue(x0, x1, x0, n, level);
  };
  return std::fabs(slope(a, mid) - slope(mid + 1, b)) * (b - a) / 2.0;
}

// A receiver's recovery can leave a tail a few tenths of a dB below the
// fibre fading over hundreds of samples, too slowly for the steady-start
// test against the fibre's scatter: a line taken over it bends, and its
// level at the zero point lies low by a tenth of a dB or more. Such a bend
// lies at the line's start, below the fibre: moved on by a sixteenth, the
// line bends by at most kTailShare as much (or within kBendDb) and meets
// the zero point higher. The launch's line then starts past it, where the
// halves keep one slope within kBendDb, up to the stretch's middle. Fibre
// whose slope wanders bends alike wherever the line starts, and a stretch
// holding a step or a bend of its own meets the zero point lower from
// further on: its line stands.
constexpr double kBendDb = 0.05;
constexpr double kTailShare = 0.75;

StretchLine PastTheTail(const double* level, int n, int origin, const StretchLine& line) {
  const int step = std::max(1, (line.b - line.a) / 16);
  StretchLine part = line;
  double bend = HalvesBend(level, n, part.a, part.b);
  while (bend > kBendDb) {
    if (part.a + step > line.a + 8 * step) return line;
    const StretchLine next = FitStretch(level, n, part.a + step, line.b);
    if (!next.ok) return line;
    const double nextBend = HalvesBend(level, n, next.a, next.b);
    if ((nextBend > kBendDb && nextBend > kTailShare * bend) ||
        COtdrDoc::LeastSquaresValue(next.a, next.b, origin, n, level) <=
            COtdrDoc::LeastSquaresValue(part.a, part.b, origin, n, level))
      return line;
    part = next;
    bend = nextBend;
  }
  return part;
}

// A first stretch whose fibre bends: the line taken for it either starts
// well past the stretch's start (where the samples join the line of its
// later half, past the bend) or bends itself by more than kBendDb over half
// its length. A line past or across the bend meets the zero point low by
// tenths of a dB; the fibre nearest the zero point is the part of the
// stretch [s0, line.b] in front of the bend: its near half, quarter,
// eighth or sixteenth, each begun where its samples join its own line, the
// first whose halves keep one slope within kBendDb and whose slope is
// lower than the line's far half's by more than kOnStretchRms standard
// errors, but more than half of it. A receiver's recovery tail rises
// faster than the fibre, and a clipped receiver or a filler lies flat:
// neither is taken. Where no part qualifies, the line stands.
StretchLine NearPartBeforeABend(const double* level, int n, int s0, const StretchLine& line) {
  const int mid = line.a + (line.b - line.a) / 2;
  if (line.a - s0 < kLaunchFitSamples && HalvesBend(level, n, line.a, line.b) <= kBendDb) return line;
  const LineFit far = FitLine(level, n, mid + 1, line.b);
  if (!far.ok || !(far.slope > 0.0)) return line;
  for (int part = 2; part <= 16; part *= 2) {
    const StretchLine near = FitStretch(level, n, s0, s0 + (line.b - s0) / part);
    if (!near.ok) break;
    if (HalvesBend(level, n, near.a, near.b) > kBendDb) continue;
    const LineFit own = FitLine(level, n, near.a, near.b);
    if (own.ok && own.slope > far.slope / 2.0 &&
        far.slope - own.slope > kOnStretchRms * std::hypot(own.slopeError, far.slopeError))
      return near;
  }
  return line;
}

// A typical fibre's attenuation at the trace's wavelength, in dB/km (the
// wavelength rounded to 10 nm); 0 at a wavelength with none known.
double TypicalAttenuation(const SorRecord& sor) {
  const int w = sor.fxd.actualWavelength;  // 0.1 nm
  const int nm = w / 100 * 10 + (w % 100 >= 50 ? 10 : 0);
  if (nm == 1310) return 0.32;
  if (nm == 1550) return 0.22;
  return 0.0;
}

// A line whose level falls at kRecoveryTimes a typical fibre's attenuation
// or faster (by more than kOnStretchRms standard errors of its slope), and
// whose later half still does, is a receiver recovering, not fibre: real
// fibre stays within a few times its typical figure (anything lossier shows
// as an event), while a recovery's tail falls at tens of times it over the
// whole stretch behind the front panel. Fibre past a recovery's tail
// leaves the later half on its own slope. A launch extrapolated from a
// recovery read the zero point tenths of a dB high. A wavelength with no
// typical figure is not judged.
constexpr double kRecoveryTimes = 10.0;

bool FallsAsARecovery(const SorRecord& sor, const double* level, int n, int a, int b) {
  const double typical = TypicalAttenuation(sor);
  const double perSample = sor.fxd.dataSpacing[0] / 10000.0;
  const int gi = sor.fxd.groupIndex;
  if (!(typical > 0.0) || !(perSample > 0.0) || gi <= 0) return false;
  // The samples count loss upward, in their own units (dB at a scale
  // factor of 1000, in proportion at any other): fibre's level rises along
  // it.
  const uint16_t factor = sor.data.groups[0].scaleFactor;
  const double limit =
      kRecoveryTimes * typical * (perSample * kLightTime / gi) * (factor == 0 ? 1.0 : factor / 1000.0);
  const auto steeper = [&](int x0, int x1, double errors) {
    if (x1 - x0 < 2) return false;
    const LineFit fit = FitLine(level, n, x0, x1);
    return fit.ok && fit.slope - limit > errors * fit.slopeError;
  };
  return steeper(a, b, kOnStretchRms) && steeper(a + (b - a) / 2, b, 0.0);
}

// Samples scattered by more than this about their line (at a scale factor
// of 1000, in proportion at any other) are the receiver's noise, not fibre.
constexpr double kNoiseRmsDb = 0.2;

// The fibre's slope a sample further along the link: the median slope of
// the stretches between the key events from next on up to the End, each
// clear of both events' echoes and on one line (at least kLaunchFitSamples
// samples, not scattered as the receiver's noise). False where none is.
bool FibreSlopeFurtherOn(const SorRecord& sor, const double* level, int n, int next, double& slope) {
  const int count = KeyEventTotal(sor);
  const int echo = EchoSamples(sor);
  const uint16_t factor = sor.data.groups[0].scaleFactor;
  const double noise = kNoiseRmsDb * (factor == 0 ? 1.0 : factor / 1000.0);
  std::vector<double> slopes;
  for (int j = next; j + 1 < count && sor.key.events[j].eventCode[1] != 'E'; ++j) {
    const StretchLine s = FitStretch(level, n, EventSample(sor, j) + echo, EventSample(sor, j + 1) - echo);
    if (!s.ok) continue;
    const LineFit fit = FitLine(level, n, s.a, s.b);
    if (fit.ok && fit.rms <= noise) slopes.push_back(fit.slope);
  }
  if (slopes.empty()) return false;
  const auto mid = slopes.begin() + static_cast<std::ptrdiff_t>(slopes.size() / 2);
  std::nth_element(slopes.begin(), mid, slopes.end());
  slope = *mid;
  return true;
}

// A first stretch too short to show where a receiver's slow recovery ends:
// its samples join a line that still takes the recovery's tail in, every
// test against the stretch's own scatter and halves passes, and the line
// meets the zero point low (on a 390-sample stretch whose receiver
// recovered over its first 300, every Cum.Loss read 0.15 dB high). The
// fibre further on tells: where the stretch's line rises faster than the
// fibre's slope there, by more than kOnStretchRms standard errors and half
// that slope, the level is the samples' mean from where they keep the
// fibre's slope (starts an echo or 10 samples apart) to the stretch's end,
// carried to the zero point along that slope. kNoValueD where the line
// keeps the fibre's slope, or no part of the stretch does.
double LevelPastTheRecovery(const SorRecord& sor, const double* level, int n, int origin, int next,
                            const StretchLine& line) {
  double fibre = 0.0;
  if (!FibreSlopeFurtherOn(sor, level, n, next, fibre) || !(fibre > 0.0)) return kNoValueD;
  const auto keeps = [&](const LineFit& fit) {
    return fit.slope - fibre <= std::max(kOnStretchRms * fit.slopeError, fibre / 2.0);
  };
  const LineFit own = FitLine(level, n, line.a, line.b);
  if (!own.ok || keeps(own)) return kNoValueD;
  const int step = std::max(10, EchoSamples(sor));
  for (int from = line.a + step; line.b - from + 1 >= kLaunchFitSamples; from += step) {
    const LineFit part = FitLine(level, n, from, line.b);
    if (!part.ok) break;
    if (!keeps(part) || part.slope - fibre < -std::max(kOnStretchRms * part.slopeError, fibre / 2.0)) continue;
    double sum = 0.0;
    for (int i = from; i <= line.b; ++i) sum += level[i];
    const double mean = sum / (line.b - from + 1);
    return mean - fibre * ((from + line.b) / 2.0 - origin);
  }
  return kNoValueD;
}

// The launch level from the first stretch of fibre itself: from the zero
// point to the first key event past it (a first connector or splice, or the
// second event after a start at the zero point).
double LaunchFromStretch(const SorRecord& sor, const double* level, int n, int origin) {
  const int count = KeyEventTotal(sor);
  int next = 0;
  while (next < count && EventSample(sor, next) <= origin + 1) ++next;
  // It starts past the echo at the zero point and ends where that event's
  // echo may begin to rise.
  const int echo = EchoSamples(sor);
  const int s1 = next < count ? EventSample(sor, next) - std::max(1, echo) : n - 2;
  StretchLine line = NearestStretch(level, n, origin + echo, s1, echo);
  if (line.ok) line = NearPartBeforeABend(level, n, origin + echo, PastTheTail(level, n, origin, line));
  // As the file's window: a line far from the zero point against its own
  // length (the fibre left past a long recovery) does not reach it.
  if (!line.ok || line.a - origin > kLaunchReach * (line.b - line.a)) return kNoValueD;
  // No launch from a receiver's recovery: where the stretch holds no other
  // line, the losses that need one show none.
  if (FallsAsARecovery(sor, level, n, line.a, line.b)) return kNoValueD;
  const double pastTheRecovery = LevelPastTheRecovery(sor, level, n, origin, next, line);
  if (pastTheRecovery != kNoValueD) return pastTheRecovery;
  return COtdrDoc::LeastSquaresValue(line.a, line.b, origin, n, level);
}

}  // namespace

double MarkerLaunchLevel(const SorRecord& sor, const TrcRecord& trc, int n, const double* level, double range) {
  // The fibre's level at the zero point, the sample of stored time 0 (the
  // front panel, or the launch fibre's end on a file with a user offset).
  // From the file's window behind the start event when that event stands
  // at the zero point and the window is a stretch of fibre a fit can be
  // trusted on, else from the first stretch of fibre the samples show (see
  // LaunchFromStretch); a one-sample window away from the zero point takes
  // its level corrected by a typical fibre attenuation. Behind a first event
  // past the zero point the window lies beyond that event's own loss, and
  // a start the user added stores the empty window of the zero point alone:
  // neither says where the fibre's line meets the zero point.
  const int count = KeyEventTotal(sor);
  if (count < 1 || n < 1) return kNoValueD;
  const KeyEvent& first = sor.key.events[0];
  const int origin = std::clamp(COtdrDoc::TimeToSampleIndex(0, 0, sor), 0, n - 1);
  int a = COtdrDoc::TimeToSampleIndex(first.markerLocations[2], 0, sor);
  int b = COtdrDoc::TimeToSampleIndex(first.markerLocations[3], 0, sor);
  const int lo = EventSample(sor, 0);
  // The window ends where the next event's echo may begin to rise.
  int hi = count >= 2 ? EventSample(sor, 1) - std::max(1, EchoSamples(sor)) : n - 2;
  // The fibre nearest the zero point: past a step the table lists no event
  // for, the level is the launch's less that step.
  const StretchLine line = NearestStretch(level, n, lo + EchoSamples(sor), hi, EchoSamples(sor));
  if (line.ok) hi = line.b;
  const bool startAtZero = lo == origin;
  const bool emptyWindow = a == b && a == origin;
  double launch = kNoValueD;
  if (startAtZero && !emptyWindow && FitWindowOnFibre(level, n, lo, hi, a, b)) {
    if (a == b) {
      // One sample gives a level only on the fibre's line: a window in an
      // instrument's filler moves to the first sample past it, which can be
      // the front reflection's peak or the receiver's recovery after it.
      if (!line.ok || (a >= line.a && !FallsAsARecovery(sor, level, n, line.a, line.b))) {
        const float along = COtdrDoc::GetDistance_Position(a, 0, sor, trc, range) -
                            COtdrDoc::GetDistance_Position(origin, 0, sor, trc, range);
        launch = level[a] - TypicalAttenuation(sor) * along;
      }
    } else {
      // A window that starts within the start event's echo and the
      // receiver's recovery is taken from where the samples reach the line
      // of the window's later half, the fibre's own.
      if (a - lo <= EchoReachSamples(sor)) a = FirstSampleOnLine(level, n, a, b);
      const uint16_t factor = sor.data.groups[0].scaleFactor;
      const double scale = factor == 0 ? 1.0 : factor / 1000.0;
      // As a section's, the window's line must stay on the stretch's own
      // line within its scatter: a window in the start's recovery read a
      // launch 1.8 dB low.
      if (TrustedLaunchWindow(level, n, a, b, origin, lo + EchoSamples(sor), hi, scale) &&
          LaunchWindowParallel(level, n, a, b, origin, lo + EchoSamples(sor), hi) &&
          (!line.ok || WindowOnStretch(level, n, a, b, line)) && !FallsAsARecovery(sor, level, n, a, b))
        launch = COtdrDoc::LeastSquaresValue(a, b, origin, n, level);
    }
  }
  if (launch == kNoValueD) launch = LaunchFromStretch(sor, level, n, origin);
  if (launch == kNoValueD) return kNoValueD;
  if (plat::TruncToInt32(10000.0 * launch) % 10 >= 5) launch = (1000.0 * launch + 1.0) / 1000.0;
  return launch;
}

namespace {

// The samples' scatter about the line, as the rms of normal noise: the
// median distance from it (x 1.4826), so that the few samples of a
// reflection the table no longer lists (after a Delete) do not count.
double TypicalScatter(const double* level, int n, const StretchLine& line) {
  std::vector<double> off;
  off.reserve(static_cast<size_t>(line.b - line.a + 1));
  const double at0 = COtdrDoc::LeastSquaresValue(line.a, line.b, line.a, n, level);
  const double at1 = COtdrDoc::LeastSquaresValue(line.a, line.b, line.a + 1, n, level);
  for (int i = line.a; i <= line.b; ++i) off.push_back(std::fabs(level[i] - (at0 + (i - line.a) * (at1 - at0))));
  const auto mid = off.begin() + static_cast<std::ptrdiff_t>(off.size() / 2);
  std::nth_element(off.begin(), mid, off.end());
  return 1.4826 * *mid;
}

// The fibre nearest an event, at the end of the stretch in front of it.
// A line drawn across a step the table does not list (an event deleted, a
// loss or gain below the thresholds) meets the event at neither fibre's
// level: the level is the fibre's behind the last such step. The step is
// where two lines, one in front of it and one past its echo, fit the
// samples of the stretch [lo, stretch.b] best; it counts as for the launch
// (StepBetween): the lines stand more than kStepDb and the fibre's scatter
// apart and run parallel, their offset changing along the fibre nearest
// the event by no more than a quarter of the step. An event's own rise,
// or a receiver's recovery, does not. Steps are sought again past each one
// found. Past the last, the fibre begins where its samples join its own
// line. Where that part keeps kLaunchFitSamples samples and the event lies
// no further from it than its own length, it is the stretch's line (kind
// kLine). Where it is shorter, or the event further (a long pulse's echo
// keeps the stretch's end far from the event: a line of 22 samples
// extrapolated over 63 read 0.13 dB low), its samples' mean carried to the
// event along the slope of the fibre in front of the step gives the level
// (kind kMean, from kPastStepSamples samples on: a short section between
// two splices holds a dozen), and the step counts only where that mean
// stands off the fibre in front by as much; with fewer, no level (kind
// kNone): the stretch holds nothing of the fibre at the event. kind kNoStep where no
// such step lies in the stretch.
constexpr int kPastStepSamples = 5;

struct FibreAtEvent {
  enum Kind { kNoStep, kLine, kMean, kNone } kind = kNoStep;
  StretchLine line;          // kLine
  double level = kNoValueD;  // kMean: the level at the event
};

// The part's own line gives the level at the event: kLaunchFitSamples
// samples or more, the event no further from it than its length.
bool Reaches(const StretchLine& part, int at) {
  return part.b - part.a + 1 >= kLaunchFitSamples && at - part.b <= part.b - part.a;
}

FibreAtEvent PastTheLastStep(const double* level, int n, const StretchLine& stretch, int lo, int at, int echo) {
  FibreAtEvent out;
  const int gap = std::max(1, echo);
  const int b = stretch.b;
  lo = std::max(lo, 0);
  if (b - lo + 1 < kLaunchFitSamples + gap + kPastStepSamples) return out;
  // Sums over [lo, i) for any window's line in one step, the samples taken
  // from the first one's level so that the squares keep their precision.
  const double base = level[lo];
  const auto m = static_cast<size_t>(b - lo + 1);
  std::vector<std::array<double, 6>> sums(m + 1, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
  for (size_t j = 0; j < m; ++j) {
    const double x = static_cast<double>(j), y = level[lo + static_cast<int>(j)] - base;
    const auto& s = sums[j];
    sums[j + 1] = {s[0] + 1.0, s[1] + x, s[2] + y, s[3] + x * x, s[4] + x * y, s[5] + y * y};
  }
  // The samples' squared distances from their own line over [x0, x1].
  const auto squares = [&](int x0, int x1) {
    const auto& p = sums[static_cast<size_t>(x1 - lo + 1)];
    const auto& q = sums[static_cast<size_t>(x0 - lo)];
    const double c = p[0] - q[0], sx = p[1] - q[1], sy = p[2] - q[2], sxx = p[3] - q[3], sxy = p[4] - q[4],
                 syy = p[5] - q[5];
    const double d = c * sxx - sx * sx;
    const double slope = d > 0.0 ? (c * sxy - sx * sy) / d : 0.0;
    const double at0 = (sy - slope * sx) / c;
    return std::max(0.0, syy - at0 * sy - slope * sxy);
  };
  StretchLine front;  // the fibre in front of the last step found
  for (int from = lo, k = 0; k < 8; ++k) {
    int step = -1;
    double best = 0.0;
    for (int p = from + kLaunchFitSamples; p + gap + kPastStepSamples - 1 <= b; ++p) {
      const double both = squares(from, p - 1) + squares(p + gap, b);
      if (step < 0 || both < best) {
        best = both;
        step = p;
      }
    }
    if (step < 0) break;
    const StretchLine near = FitStretch(level, n, from, step - 1);
    if (!near.ok) break;
    // The part past the step, judged from where its samples join its line
    // (all of it where too few would be left).
    StretchLine far;
    far.a = FirstSampleOnLine(level, n, step + gap, b);
    far.b = b;
    const bool settled = far.b - far.a + 1 >= kPastStepSamples;
    if (!settled) far.a = step + gap;
    const LineFit own = FitLine(level, n, far.a, far.b);
    if (!own.ok) break;
    far.ok = true;
    far.rms = own.rms;
    if (!StepBetween(level, n, far, near, step)) break;
    // A part too short for its own line to reach the event gives its
    // mean: the step is that mean's distance from the fibre in front,
    // carried along the front's slope, not a few samples' slope carried
    // back over the echo (5 noisy samples made a step of scatter).
    if (!Reaches(far, at)) {
      double sum = 0.0;
      for (int i = far.a; i <= far.b; ++i) sum += level[i];
      const double mean = sum / (far.b - far.a + 1);
      const LineFit fit = FitLine(level, n, near.a, near.b);
      const double inFront =
          COtdrDoc::LeastSquaresValue(near.a, near.b, near.b, n, level) + fit.slope * ((far.a + far.b) / 2.0 - near.b);
      if (std::fabs(mean - inFront) <= std::max(kStepDb, kOnStretchRms * std::max(near.rms, far.rms))) break;
    }
    if (!settled) {
      out.kind = FibreAtEvent::kNone;
      return out;
    }
    front = near;
    out.kind = FibreAtEvent::kLine;
    out.line = far;
    if (far.b - far.a + 1 < 2 * kLaunchFitSamples + gap) break;
    from = far.a;
  }
  if (out.kind == FibreAtEvent::kNoStep) return out;
  const StretchLine& far = out.line;
  if (Reaches(far, at)) return out;
  const LineFit slope = FitLine(level, n, front.a, front.b);
  double sum = 0.0;
  for (int i = far.a; i <= far.b; ++i) sum += level[i];
  out.kind = FibreAtEvent::kMean;
  out.level = sum / (far.b - far.a + 1) + slope.slope * (at - (far.a + far.b) / 2.0);
  return out;
}

}  // namespace

double MarkerLossFromLaunch(int i, double launch, const SorRecord& sor, int n, const double* level) {
  if (launch == kNoValueD || n < 1 || i < 0 || i >= KeyEventTotal(sor)) return kNoValueD;
  // An event at or before the zero point has no fibre between the launch
  // and itself, whatever its place in the list.
  const KeyEvent& ev = sor.key.events[i];
  if (static_cast<int32_t>(ev.propagationTime) <= 0) return kNoValueD;
  // The fibre's level in front of event i, at the event: read only from the
  // stretch of fibre between the previous event with a time (or the zero
  // point, where that event lies before it or there is none) and this one, clear of the
  // previous event's echo and of this one's, which rises up to a pulse
  // before its sample.
  const int origin = std::clamp(COtdrDoc::TimeToSampleIndex(0, 0, sor), 0, n - 1);
  const int at = EventSample(sor, i);
  int before = origin;
  for (int j = i - 1; j >= 0; --j)
    if (sor.key.events[j].propagationTime != kUndefinedEventTime) {
      before = std::max(EventSample(sor, j), origin);
      break;
    }
  const int echo = EchoSamples(sor);
  const int s0 = before + echo, s1 = at - echo;
  StretchLine line = FitStretch(level, n, s0, s1);
  // Samples scattered by more than kNoiseRmsDb about their line (at a scale
  // factor of 1000, in proportion at any other) are the receiver's noise,
  // not fibre: an End stored past where the signal sinks into it has no
  // level in front of it, from its window or any line.
  const uint16_t factor = sor.data.groups[0].scaleFactor;
  if (line.ok && TypicalScatter(level, n, line) > kNoiseRmsDb * (factor == 0 ? 1.0 : factor / 1000.0))
    return kNoValueD;
  // The fibre nearest the event: past the last step in the stretch the
  // table does not list.
  double pastStep = kNoValueD;
  if (line.ok) {
    const FibreAtEvent near = PastTheLastStep(level, n, line, std::max(line.a, s0 + 2 * echo), at, echo);
    if (near.kind == FibreAtEvent::kNone) return kNoValueD;
    if (near.kind == FibreAtEvent::kLine) line = near.line;
    if (near.kind == FibreAtEvent::kMean) pastStep = near.level;
  }
  if (pastStep != kNoValueD) return pastStep - launch;
  // The file's own window, where it holds enough of that fibre: clipped to
  // the stretch, begun where the samples join the stretch's line, at least
  // kLaunchFitSamples samples, and on the stretch's line. A 2-sample window
  // on a reflection's edge, or one ending on the event's rise, extrapolated
  // to the event, read a gain of several dB over fibre. A file that stores
  // no marker times gives every event the window of the zero point alone,
  // which says nothing of the fibre in front of it.
  double fibre = kNoValueD;
  int c = COtdrDoc::TimeToSampleIndex(ev.markerLocations[0], 0, sor);
  int e2 = COtdrDoc::TimeToSampleIndex(ev.markerLocations[1], 0, sor);
  if (c > sor.data.pointCount) c = sor.data.pointCount - 1;
  const bool stored = ev.markerLocations[0] != 0 || ev.markerLocations[1] != 0;
  if (stored && FitWindowOnFibre(level, n, s0, s1, c, e2)) {
    c = line.ok ? std::max(c, line.a) : FirstSampleOnLine(level, n, c, e2);
    if (e2 - c + 1 >= kLaunchFitSamples && (!line.ok || WindowOnStretch(level, n, c, e2, line)))
      fibre = COtdrDoc::LeastSquaresValue(c, e2, at, n, level);
  }
  // Otherwise the stretch's own line; none where the stretch has none.
  if (fibre == kNoValueD && line.ok) fibre = COtdrDoc::LeastSquaresValue(line.a, line.b, at, n, level);
  if (fibre == kNoValueD) return kNoValueD;
  return fibre - launch;
}

double MarkerCumulativeLoss(int sample, int kind, const SorRecord& sor, const TrcRecord& trc, int n,
                            const double* level, double range) {
  if (kind != 0 || n < 1 || !level) return kNoValueD;
  const int at = std::clamp(sample, 0, n - 1);
  // A marker on a filler or clipped stretch has no fibre level to compare.
  if (InFlatRun(level, n, at)) return kNoValueD;
  const double launch = MarkerLaunchLevel(sor, trc, n, level, range);
  if (launch == kNoValueD) return kNoValueD;
  return static_cast<float>(level[at] - launch);
}

double COtdrDoc::CalcMarkerLoss(int i, int kind, const SorRecord& sor, const TrcRecord& trc, int n,
                                const double* level, double range) {
  if (kind == 1) {
    const int count = std::clamp(trc.eventCount, 0, kTrcMaxEvents);
    if (i < 1 || i >= count) return kNoValueD;
    return trc.events[i].cumLoss;
  }
  if (kind != 0) return kNoValueD;
  const int count = std::clamp<int>(sor.key.eventCount, 0, kSorMaxKeyEvents);
  // As the table: a lone End past the zero point still has the fibre in
  // front of it.
  if (i < 0 || i >= count) return kNoValueD;
  return MarkerLossFromLaunch(i, MarkerLaunchLevel(sor, trc, n, level, range), sor, n, level);
}

float COtdrDoc::RoundDecimals(float v, int d) {
  for (int j = 0; j < d; ++j) v *= 10.0f;
  v = std::floor(v + 0.5f);
  for (int j = 0; j < d; ++j) v /= 10.0f;
  return v;
}

int NearestKeyEvent(int sample, int kind, const SorRecord& sor, const TrcRecord& trc, double range) {
  if (kind != 0) return -1;
  const double km = COtdrDoc::GetDistance_Position(sample, 0, sor, trc, range);
  const int count = std::clamp<int>(sor.key.eventCount, 0, kSorMaxKeyEvents);
  int nearest = -1;
  double best = 1000.0;
  for (int i = 0; i < count; ++i) {
    const double at = COtdrDoc::EventTimeToDistance(static_cast<int>(sor.key.events[i].propagationTime), 0, sor);
    const double d = std::fabs(EventRowSampleKm(at, 0, sor) - km);
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  return nearest;
}

int KeyEventAtSample(int sample, const SorRecord& sor, int n) {
  if (n < 1) return -1;
  const int count = std::clamp<int>(sor.key.eventCount, 0, kSorMaxKeyEvents);
  for (int i = 0; i < count; ++i) {
    const int at = COtdrDoc::TimeToSampleIndex(static_cast<int>(sor.key.events[i].propagationTime), 0, sor);
    if (std::clamp(at, 0, n - 1) == sample) return i;
  }
  return -1;
}
