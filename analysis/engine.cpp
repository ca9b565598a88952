/*
 * Runs one event analysis from start to end. AnalyzeTrace checks its input, searches for
 * candidates on a smoothed heap copy of the trace, then refreshes that copy and runs the
 * measurement, merge, filter, ghost and end passes in a fixed order. It recomputes event losses
 * after most passes that change the list. Candidates live in the shared g_eventCandidates array,
 * and their count is passed by reference or returned. Events are written into the caller's array,
 * compacted in place, with each pass returning the new count. The caller's parameter block and
 * g_analysisParams are synchronised before and after the run.
 */
#include "analysis/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "analysis/candidates.h"
#include "analysis/conditioning.h"
#include "analysis/cumulative_loss.h"
#include "analysis/event_filters.h"
#include "analysis/event_list.h"
#include "analysis/event_measure.h"
#include "analysis/ghosts_end.h"
#include "platform/numeric.h"

namespace {

constexpr int kMinSamples = 11;  // the passes read x[10]

// The two heap work arrays of one run.
struct EngineWork {
  std::vector<AnalysisPoint> copy;           // smoothed in step 4, raw from step 9 on
  std::vector<DerivativeRecord> derivative;  // zeroed; filled by the section smoothing
  // Sized at kMaxNonReflective whatever n is; every stretch's candidates are appended here, with
  // recordCount as the running write index.
  std::vector<NonReflectiveCandidate> records;

  explicit EngineWork(int n)
      : copy(static_cast<size_t>(n)), derivative(static_cast<size_t>(n)), records(kMaxNonReflective) {}
};

// Float wavelength against a nominal value with a 0.1 nm tolerance: 1300.05 matches 1300, 1310
// does not.
bool NearWavelength(float wavelength, double nm) { return std::fabs(wavelength - nm) < 0.1; }

// The highest raw level in [start, end) of the start candidate becomes its
// peak; the first wins on ties.
void SetStartPeak(EventCandidate& start, const AnalysisPoint* raw, int n) {
  // Both bounds are clamped so a candidate with indices outside the trace cannot read past raw; an
  // empty range keeps the old nPeak. Levels 1,3,3,2 from sample 0 give peak 1, because only a
  // strictly higher level moves it.
  const int from = std::clamp(start.nStart, 0, n - 1);
  const int to = std::min(start.nEnd, n);
  if (from >= to) return;
  int peak = from;
  for (int i = from + 1; i < to; ++i) {
    if (raw[i].y > raw[peak].y) peak = i;
  }
  start.nPeak = peak;
}

// Writes a sentinel one past the last candidate (the array needs room at index c); loops that read
// cands[k + 1] for the last k see it, and its fields other than type and start keep old values.
void WriteClosingRecord(EventCandidate* cands, int c, int start) {
  cands[c].nType = 1;
  cands[c].nStart = start;
}

}  // namespace

void InsertStartCandidate(EventCandidate* cands, int& c, const AnalysisPoint* points, int n,
                          const AnalysisParams& params) {
  // Pulse 100, spacing 2: D = 110 x 6 / 2 = 330 samples; a first candidate at 200 makes the start
  // candidate end at 199. int64 keeps the product from overflowing.
  if (c < 1 || cands[0].nStart == 0) return;
  const int64_t spacing = std::max(params.nSpacing, 1);
  const int64_t deadZone = (static_cast<int64_t>(params.nPulseWidth) + 10) * 6 / spacing;
  int end = static_cast<int>(std::clamp<int64_t>(deadZone, 0, n - 1));
  if (cands[0].nStart <= deadZone) end = cands[0].nStart - 1;

  // On a full list only kMaxCandidates - 1 records move, so the last falls off; memmove handles
  // the overlap.
  const int moved = std::min(c, kMaxCandidates - 1);
  std::memmove(cands + 1, cands, sizeof(EventCandidate) * static_cast<size_t>(moved));
  c = moved + 1;

  EventCandidate& start = cands[0];
  // Reset first so fields not set below do not keep values from the candidate that was shifted
  // out.
  start = EventCandidate{};
  start.nType = 0;
  start.nStart = 0;
  start.nPeak = 0;
  start.nEnd = end;
  start.fDistance = points[0].x;
  start.fDistance2 = points[0].x;
}

void MergeFirstTwoCandidates(EventCandidate* cands, int& c, const AnalysisPoint* raw, int n) {
  // 0.0015 km is 1.5 m. The negated comparison also returns when a distance is NaN.
  if (c < 2 || !(cands[1].fDistance - cands[0].fDistance < 0.0015)) return;
  auto y = [&](int i) { return raw[std::clamp(i, 0, n - 1)].y; };
  if (y(cands[0].nPeak) < y(cands[1].nPeak)) cands[0].nPeak = cands[1].nPeak;
  cands[0].nEnd = cands[1].nEnd;
  cands[0].fEndDistance = cands[1].fEndDistance;
  // Shifts records 2..c-1 down by one, removing the second candidate.
  std::memmove(cands + 1, cands + 2, sizeof(EventCandidate) * static_cast<size_t>(c - 2));
  --c;
}

void ScanBlockNoise(const AnalysisPoint* raw, const AnalysisPoint* points, int n, int& quiet, int& loud) {
  // Cleared first, so blocks past a short trace do not keep a previous run's values.
  std::fill(std::begin(g_blockNoise), std::end(g_blockNoise), 0.0f);
  quiet = 0;
  loud = 0;
  for (int b = 0; b < n; b += g_nNoiseBlock) {
    const float entry = MeanAbsDifference(raw, points, b, std::min(b + g_nNoiseBlock, n - 1));
    const int block = b / g_nNoiseBlock;
    // Traces longer than the table (100,000 samples) still count for A and B.
    if (block < kNoiseBlockCount) g_blockNoise[block] = entry;
    // Block 0 is stored but never reported, so 0 can still mean none found.
    if (b == 0) continue;
    // A block residual of 0.01 dB at b = 1000 sets quiet to 1000 but not loud, which needs more
    // than 0.05.
    if (quiet == 0 && entry > 0.005) quiet = b;
    if (loud == 0 && entry > 0.05) loud = b;
  }
}

int MergeReflectivePairs(const AnalysisPoint* points, int n, AnalysisEvent* events, int m, int pulse) {
  // Sample spacing in metres, since x is in km. pulse / 10 is integer division. Pulse 100 at 0.5 m
  // gives 20 samples; pulse 20 at 4 m gives 0.5, raised to the minimum of 3.
  const float spacingM = (points[1].x - points[0].x) * 1000;
  const int gap = std::max(3, plat::TruncToInt32((pulse / 10) / spacingM));
  auto y = [&](int i) { return points[std::clamp(i, 0, n - 1)].y; };
  // Starts at 1, so event 0 (the fibre start) never absorbs a reflection. After a merge, i stays
  // put so the grown event is tested against its new neighbour.
  int i = 1;
  while (i + 1 <= m - 1) {
    AnalysisEvent& first = events[i];
    const AnalysisEvent& second = events[i + 1];
    const bool merge = first.nType == kAnalysisReflective && second.nType == kAnalysisReflective &&
                       std::fabs(second.fReflectance) - std::fabs(first.fReflectance) > 25.0 &&
                       second.nRegion[kRegionFitStart] - first.nRegion[kRegionFitEnd] < gap &&
                       y(first.nRegion[kRegionFitStart]) + 3.0 > y(second.nRegion[kRegionPeakMid]);
    if (!merge) {
      ++i;
      continue;
    }
    if (second.nEndFlag == kAnalysisEndFlag) first.nEndFlag = kAnalysisEndFlag;
    first.nRegion[kRegionEnd] = second.nRegion[kRegionEnd];
    first.nRegion[kRegionFitEnd] = second.nRegion[kRegionFitEnd];
    // Removes event i + 1 by moving the m - i - 2 records behind it.
    std::memmove(events + i + 1, events + i + 2, sizeof(AnalysisEvent) * static_cast<size_t>(m - i - 2));
    --m;
  }
  return m;
}

int PruneShortRangeEvents(const AnalysisPoint* points, AnalysisEvent* events, int m, const AnalysisParams& params) {
  const int pulse = params.nPulseWidth;
  if (!(params.fRange < 6.0 && pulse > 10)) return m;
  const float spacingM = (points[1].x - points[0].x) * 1000;
  // Pulse 50 at 1 m spacing: 40 / 1 = 40 samples.
  const int width = std::max(4, plat::TruncToInt32((pulse * 8.0 / 10) / spacingM));
  int kept = 0;
  for (int i = 0; i < m; ++i) {
    const AnalysisEvent& ev = events[i];
    const bool stretched = ev.nType == kAnalysisNonReflective && ev.nEndFlag != kAnalysisEndFlag &&
                           ev.nRegion[kRegionEnd] - ev.nEventIndex > width;
    // Compacts in place and keeps the order; kept never passes i, so no unread record is
    // overwritten.
    if (!stretched) events[kept++] = ev;
  }
  return kept;
}

int ReportFibreEnd(AnalysisEvent* events, int m, AnalysisParams& params) {
  for (int i = 0; i < m; ++i) {
    if (events[i].nEndFlag != kAnalysisEndFlag) continue;
    // Both values are stored scaled by 1000.
    params.nTotalLoss = plat::TruncToInt32(events[i].fCumLoss * 1000.0f);
    params.nEndDistance = plat::TruncToInt32(events[i].fDistance * 1000.0f);
    // Returning i + 1 drops every event behind the end; otherwise the list is kept whole.
    return params.bCutAtEnd != 0 ? i + 1 : m;
  }
  return m;
}

void SetSectionAttenuations(const AnalysisPoint* raw, int n, AnalysisEvent* events, int m) {
  auto x = [&](int i) { return raw[std::clamp(i, 0, n - 1)].x; };
  events[0].fDistance = 0.0f;
  for (int i = 1; i < m; ++i) {
    const float dx = x(events[i].nEventIndex) - x(events[i - 1].nEventIndex);
    // The section loss is the rise in cumulative loss minus the loss of the event at its start.
    // From 1.0 to 2.5 dB with a previous loss of 0.5 over 5 km, this gives 0.2 dB/km. A zero dx
    // yields inf or NaN, which isfinite maps to 0.
    const float att = (events[i].fCumLoss - events[i - 1].fCumLoss - events[i - 1].fLoss) / dx;
    events[i].fAttenuation = std::isfinite(att) ? att : 0.0f;
  }
}


void SmoothNoisySections(const AnalysisPoint* raw, AnalysisPoint* points, int n, const EventCandidate* candidates,
                         int count) {
  // Noisy traces get more smoothing between the candidates, from the first
  // noisy block on.
  int quietFrom = 0;
  int loudFrom = 0;
  ScanBlockNoise(raw, points, n, quietFrom, loudFrom);
  // Skipped when no noisy block was found (0) or when it lies within the first 500 samples.
  // nullptr means no derivative is recorded.
  if (quietFrom > 500) SmoothSections(points, quietFrom, n - 1, nullptr, 20, candidates, count, n);
  // Also skipped when no loud block was found, since loudFrom is then 0.
  if (loudFrom > quietFrom) SmoothSections(points, loudFrom, n - 1, nullptr, 30, candidates, count, n);
}

int AnalyzeTrace(AnalysisPoint* points, int n, AnalysisEvent* events, AnalysisParams& params) {
  // The negated comparison also rejects NaN distances.
  if (points == nullptr || events == nullptr || n < kMinSamples || !(points[1].x > points[0].x)) return 0;
  if (&params != &g_analysisParams) g_analysisParams = params;

  // Owns the heap work arrays until return; raw is only an alias into them.
  EngineWork work(n);
  AnalysisPoint* raw = work.copy.data();
  const int pulse = params.nPulseWidth;
  const float wavelength = params.fWavelength;
  EventCandidate* cands = g_eventCandidates;

  // Stored in the global because the passes read g_dNoiseFloor.
  g_dNoiseFloor = NoiseFloorConstant();
  const float noise = static_cast<float>(g_dNoiseFloor);

  int dataEnd = n - 1;
  // dataEnd starts at the last sample and is only changed by FindDataEnd.
  FindDataEnd(points, n, dataEnd, g_dNoiseFloor, params);

  // The smoothed copy serves the candidate search only.
  std::copy(points, points + n, raw);
  // Despite its name, raw holds a smoothed copy until the refresh below.
  SmoothTrace(raw, 0, n - 1, 5, n, 21);

  float slope = 0.0f;
  float launch = 0.0f;
  // 1300 and 850 nm take the multimode line fit and all other wavelengths the default one; both
  // produce slope and launch.
  if (NearWavelength(wavelength, 1300.0) || NearWavelength(wavelength, 850.0)) {
    HoughFiberLineMultimode(points, 0, dataEnd, slope, launch);
  } else {
    HoughFiberLine(points, 0, dataEnd, slope, launch);
  }

  int c = 0;
  DetectCandidates(points, raw, n, cands, c, noise, dataEnd, pulse, params);
  InsertStartCandidate(cands, c, points, n, params);
  c = AbsorbTrailingCandidates(cands, c, points, n, pulse);
  c = MergeDeadZoneCandidates(cands, c, points, n, pulse);

  std::copy(points, points + n, raw);  // the raw copy from here on

  // Without candidates, a synthetic start candidate over samples 0..3 keeps the list from being
  // empty.
  if (c == 0) {
    cands[0] = EventCandidate{};
    cands[0].nStart = 0;
    cands[0].nPeak = 3;
    cands[0].nEnd = 3;
    cands[0].fDistance = points[0].x;
    cands[0].fDistance2 = points[0].x;
    c = 1;
  }
  // A sentinel starting at n - 1 lets the section smoothing (c + 1 records) reach the last sample.
  // It is then moved to dataEnd for the reflective pass.
  WriteClosingRecord(cands, c, n - 1);
  SmoothSections(points, 0, n - 1, work.derivative.data(), 5, cands, c + 1, n);
  cands[c].nStart = dataEnd;

  AnalyzeReflectiveCandidates(points, n, cands, c, noise, dataEnd, raw, pulse, wavelength, slope);
  SetStartPeak(cands[0], raw, n);
  c = ValidateCandidates(cands, c, points, raw, n);
  MergeFirstTwoCandidates(cands, c, raw, n);
  c = MergeNoiseCandidates(cands, c, points, raw, n, dataEnd, noise);
  c = MergeDeadZoneCandidates(cands, c, points, n, pulse);
  // The sentinel is rewritten because the merges above changed c.
  WriteClosingRecord(cands, c, dataEnd);

  SmoothNoisySections(raw, points, n, cands, c);

  NonReflectiveCandidate* records = work.records.data();
  int recordCount = 0;
  for (int k = 0; k < c; ++k) {
    // Candidates reaching dataEnd have no stretch behind them. Each stretch ends at the next
    // candidate's start, capped at dataEnd, with the sentinel serving the last k.
    if (cands[k].nEnd >= dataEnd) continue;
    const int stretchEnd = cands[k + 1].nStart >= dataEnd ? dataEnd : cands[k + 1].nStart;
    recordCount += FindNonReflectiveCandidates(points, n, cands[k].nEnd, stretchEnd, records, work.derivative.data(),
                                               slope, recordCount, wavelength, pulse, noise);
  }

  int m = BuildEvents(points, n, cands, c, records, recordCount, events);
  for (int i = 0; i < m; ++i) events[i].nEndFlag = 0;

  EstimateEventLoss(points, n, events, m, slope, wavelength);
  RefineEventStart(points, n, events, m, params);
  SetEventRegions(points, n, events, m, slope);
  // The last sample lies before 11 km.
  const bool shortFibre = points[n - 1].x < 11.0;
  if (shortFibre && pulse <= 30) AdjustShortFiberEvents(points, n, events, m, slope, noise, params);
  // Losses are re-estimated because the short-fibre adjustment may move events.
  EstimateEventLoss(points, n, events, m, slope, wavelength);
  ComputeEventLoss(points, n, events, m, slope, wavelength);

  // Launch level: back-extrapolated at 0.2 dB/km from the end of the start
  // event where the trace there is well above the noise.
  if (m >= 1) {
    float level = launch;
    if (m >= 2) {
      const AnalysisPoint& p = points[std::clamp(events[0].nRegion[kRegionEnd], 0, n - 1)];
      // With the start event ending at 0.5 km and 20 dB, and noise at 0, the level is 20 + 0.2 x
      // 0.5 = 20.1 dB. With fewer than two events, the fitted launch value stays.
      if (p.y > noise + 5.0) level = static_cast<float>(p.y + 0.2 * p.x);
    }
    events[0].fLevel = level;
  }

  m = MergeAdjacentReflections(raw, n, events, m);
  ComputeReflectance(raw, n, events, m, params);
  ComputeEventLoss(points, n, events, m, slope, wavelength);

  m = MergeAdjacentNonReflectiveEvents(points, raw, n, events, m, slope);
  ComputeEventLoss(points, n, events, m, slope, wavelength);
  m = FilterNonReflectiveEvents(points, n, events, m, slope, params.fNonReflThreshold);
  if (params.nOption != 0) m = FilterOptionEvents(events, m, slope, params.nOption);
  m = FilterThresholdEvents(points, n, events, m, slope, params.fNonReflThreshold);
  m = FilterNoiseLimitEvents(points, n, events, m, slope);
  ComputeEventLoss(points, n, events, m, slope, wavelength);
  m = FilterResidualEvents(raw, n, events, m, slope);
  m = FilterSpreadEvents(points, raw, n, events, m, slope, wavelength);
  ComputeEventLoss(points, n, events, m, slope, wavelength);
  m = MergeIntoReflectiveEvents(raw, n, events, m, slope, noise, wavelength, pulse);
  m = FilterLeadingNonReflectiveEvents(raw, n, events, m, slope, wavelength, noise);
  ComputeEventLoss(points, n, events, m, slope, wavelength);

  // Bundles the inputs shared by the ghost and end passes.
  EndContext ctx;
  ctx.raw = raw;
  ctx.points = points;
  ctx.fSlope = slope;
  ctx.fLaunchLevel = launch;
  ctx.nDataEnd = dataEnd;
  ctx.n = n;
  MarkGhostEvents(ctx, params, events, m);
  m = FilterEventsAfterReflections(ctx, params, events, m);
  m = MergeReflectiveEvents(ctx, params, events, m);
  // AddEndEvent returns how many events it appended.
  if (FindEndEvent(ctx, params, events, m) == 0) m += AddEndEvent(ctx, events, m);

  m = FilterReflectiveEvents(points, n, events, m, slope, params.fReflThreshold);
  ComputeEventLoss(points, n, events, m, slope, wavelength);
  m = FilterCrossingEvents(points, n, events, m, slope, dataEnd);
  m = FilterNoiseLimitEvents(points, n, events, m, slope);
  ComputeEventLoss(points, n, events, m, slope, wavelength);

  m = FilterWeakNonReflectiveEvents(points, n, events, m, slope, noise, params);
  RefineEventStart(points, n, events, m, params);
  // Run a second time because RefineEventStart may change events that passed the first check.
  m = FilterWeakNonReflectiveEvents(points, n, events, m, slope, noise, params);

  // Short fibres are refined only up to a 300 ns pulse, compared with the 30 ns limit of the
  // earlier adjustment.
  if (shortFibre && pulse <= 300) RefineShortFiberPositions(events, m, raw, n, slope, params);
  RefineGainPositions(events, m, raw, n, slope, params);

  m = MergeReflectivePairs(points, n, events, m, pulse);
  m = PruneShortRangeEvents(points, events, m, params);
  m = FilterTailEvents(points, n, events, m);

  EvaluateEvents(raw, n, events, m, wavelength);
  m = ReportFibreEnd(events, m, params);
  // SetSectionAttenuations writes event 0, so it needs at least one event.
  if (m > 0) SetSectionAttenuations(raw, n, events, m);

  // Copies back so the global sees nTotalLoss and nEndDistance written to the caller's block.
  if (&params != &g_analysisParams) g_analysisParams = params;
  return m;
}
