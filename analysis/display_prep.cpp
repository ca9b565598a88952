#include "analysis/display_prep.h"

#include "analysis/trace_units.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <vector>

#include "analysis/cumulative_loss.h"
#include "analysis/engine_records.h"
#include "analysis/measure.h"
#include "analysis/trc_events.h"
#include "document/app_globals.h"
#include "platform/numeric.h"

namespace {

// Sample indices must stay inside the data whatever the file claims.
int ClampIndex(int i, int points) { return std::clamp(i, 0, std::max(points - 1, 0)); }

bool IsEndCode(char c) { return c == 'E' || c == 'D'; }

// The time an instrument stores for an event it has no place for.
constexpr uint32_t kUndefinedEventTime = 0x80000000u;

// True when the samples from a to b (either order, held to the data) hold
// such a run.
bool HoldsFlatRun(const double* level, int n, int a, int b) {
  if (n <= 0) return false;
  const int lo = std::clamp(std::min(a, b), 0, n - 1);
  const int hi = std::clamp(std::max(a, b), 0, n - 1);
  int run = 1;
  for (int i = lo + 1; i <= hi; ++i) {
    run = level[i] == level[i - 1] ? run + 1 : 1;
    if (run >= kFlatRunSamples) return true;
  }
  return false;
}

int KeyEventCount(const SorRecord& sor) { return std::clamp<int>(sor.key.eventCount, 0, kSorMaxKeyEvents); }

// Insertion-loss and reflectance windows around markers A and B.
void SetAuxWindows(TraceDisplayData& t) {
  const auto low = [](int m) { return m >= kMarkerWindow + 1 ? m - kMarkerWindow : 0; };
  const auto high = [&t](int m) { return std::min(m + kMarkerWindow, t.m_nPoints); };
  const int marks[2] = {t.m_nMarkerA, t.m_nMarkerB};
  for (int g = 0; g < 2; ++g) {
    AuxMarker* ins = t.m_insLossMarkers + 4 * g;
    ins[0].nIndex = low(marks[g]);
    ins[1].nIndex = marks[g];
    ins[2].nIndex = marks[g];
    ins[3].nIndex = high(marks[g]);
  }
  t.m_reflMarkers[0].nIndex = low(t.m_nMarkerA);
  t.m_reflMarkers[1].nIndex = t.m_nMarkerA;
  t.m_reflMarkers[2].nIndex = t.m_nMarkerA;
  t.m_reflMarkers[3].nIndex = low(t.m_nMarkerB);
  t.m_reflMarkers[4].nIndex = t.m_nMarkerB;
  t.m_reflMarkers[5].nIndex = t.m_nMarkerB;
}

}  // namespace

MeasureTime MeasureTimeFromStamp(uint32_t stamp) {
  const int32_t seconds = static_cast<int32_t>(stamp);
  const std::time_t when = seconds < 0 ? 0 : seconds;
  std::tm tm{};
  if (!localtime_r(&when, &tm)) return MeasureTime{};
  return MeasureTime{tm.tm_sec,  tm.tm_min,         tm.tm_hour, tm.tm_mday, tm.tm_mon + 1,
                     tm.tm_year + 1900, tm.tm_wday, tm.tm_yday, tm.tm_isdst};
}

void DefaultMarkers(int n, int savedA, int savedB, int& a, int& b) {
  // A at sample 0 is a place (a click on the start's row puts it there, and
  // Save keeps it); only the pair 0, 0 is taken for none, as a block that
  // never held markers stores it.
  if (savedA < 0 || savedB < 0 || (savedA == 0 && savedB == 0)) {
    a = n / 5;
    b = 2 * a;
  } else if (int64_t{savedA} + kMarkerWindow < n && int64_t{savedB} + kMarkerWindow <= n) {
    a = savedA;
    b = savedB;
  } else {
    a = n / 3;
    b = (2 * a) / 3;
  }
}

void COtdrDoc::PrepareTraceDisplay(int kind) { PrepareTraceDisplay(kind, m_sorRecord, m_trcRecord, *this); }

void COtdrDoc::PrepareTraceDisplay(int kind, SorRecord& sor, const TrcRecord& trc, TraceDisplayData& t) {
  if (kind != 0 && kind != 1) return;
  int n;  // the marker position of a trace shorter than the shared markers
  if (kind == 0) {
    t.m_measureTime = MeasureTimeFromStamp(sor.fxd.dateTime);
    const ScaleGroup& group = sor.data.groups[0];
    t.m_nPoints = SorTracePoints(sor);
    t.m_nEventCount = KeyEventCount(sor);

    // N is the FxdParams count, which need not match the data: markers are
    // kept inside the samples actually there.
    n = static_cast<int>(std::min<uint32_t>(sor.fxd.pointsPerPulse[0], std::numeric_limits<int32_t>::max()));
    int a, b;
    DefaultMarkers(n, sor.user.markerA, sor.user.markerB, a, b);
    t.m_nMarkerA = ClampIndex(a, t.m_nPoints);
    t.m_nMarkerB = ClampIndex(b, t.m_nPoints);
    sor.user.markerA = t.m_nMarkerA;
    sor.user.markerB = t.m_nMarkerB;
    if (g_bTakeFileMarkers) {
      g_nMarkerAPos = t.m_nMarkerA;
      g_nMarkerBPos = t.m_nMarkerB;
      g_bTakeFileMarkers = 0;
    }

    t.m_dRange = SorTraceLengthKm(sor);
    t.m_dAcqRange = AcquisitionRangeKm(sor.fxd);

    // Levels by the scale factor as stored (unsigned), the one rule the
    // engine's points follow too. The level rises with the sample at every
    // factor, so the highest level is the level of the largest sample: a
    // plain integer search instead of a comparison of doubles per sample.
    const int points = t.m_nPoints;
    const uint16_t factor = group.scaleFactor;
    const uint16_t* samples = group.samples;
    double* levels = t.m_dLevel;
    uint16_t hi = 0;
    for (int i = 0; i < points; ++i) {
      levels[i] = SampleLevelDb(samples[i], factor);
      hi = std::max(hi, samples[i]);
    }
    t.m_dMaxLevel = kLowestLevel;
    if (points > 0) t.m_dMaxLevel = std::max(t.m_dMaxLevel, SampleLevelDb(hi, factor));
  } else {
    // A .trc file carries its levels, distances, range and events.
    t.m_nPoints = std::clamp(trc.pointCount, 0, std::min(kTrcMaxPoints, kMaxLevels));
    t.m_dMaxLevel = kLowestLevel;
    for (int i = 0; i < t.m_nPoints; ++i) {
      t.m_dLevel[i] = kTrcLevelTop - trc.points[i].value;
      t.m_dMaxLevel = std::max(t.m_dMaxLevel, t.m_dLevel[i]);
    }
    t.m_dRange = trc.acqRange;
    t.m_dAcqRange = trc.acqRange;
    n = t.m_nPoints;
    t.m_nMarkerA = ClampIndex(n / 5, t.m_nPoints);
    t.m_nMarkerB = ClampIndex(2 * n / 5, t.m_nPoints);
    t.m_nEventCount = 0;
    t.m_nEndEvent = kNoEndEvent;
  }

  if (t.m_dRange < g_dMarkerADist && t.m_dRange < g_dMarkerBDist) {
    t.m_nMarkerA = t.m_nMarkerB = ClampIndex(n, t.m_nPoints);
    g_nMarkerAPos = t.m_nMarkerA;
    g_nMarkerBPos = t.m_nMarkerB;
  }

  CalcTraceSummary(kind, sor, trc, t.m_summary, t.m_dAcqRange);
  CalcLossSummary(kind, sor, trc, t.m_lossSummary, t.m_nPoints, t.m_dRange);
  BuildEventTable(kind, sor, trc, t.m_events, t.m_nEventCount, t.m_nEndEvent, t.m_nPoints, t.m_dLevel, t.m_dRange);

  SetAuxWindows(t);
  // The document's own marker modes go off and it takes a new trace,
  // whichever record was prepared (a batch record's preparation included).
  m_nAuxMarkerMode = 0;
  m_bLockAB = 0;
  m_bTraceLoaded = 1;
  if (kind == 0) m_bAvgTimeInSeconds = 0;
}

void COtdrDoc::CalcTraceSummary(int kind, const SorRecord& sor, const TrcRecord& trc, TraceSummary& s,
                                double acqRange) const {
  s.fDistance = static_cast<float>(acqRange);
  if (kind == 0) {
    const SorFxdParams& f = sor.fxd;
    s.nWidthPlus = static_cast<int16_t>(f.pulseWidth[0]);
    const int w = static_cast<int16_t>(f.actualWavelength);  // 0.1 nm
    int nm = w / 10 + (w % 10 >= 5 ? 1 : 0);
    // A file that stores whole nanometres gives its value as it is (1383
    // stays 1383 nm, where rounding tenths and scaling back would show 1380).
    if (nm < 200) nm = w;
    s.nWavelength = nm;
    s.fIor = static_cast<float>(f.groupIndex / 100000.0);
    // The stored value is in 0.1 dB: an integer division would drop it.
    const int bc = static_cast<int16_t>(f.backscatter);
    s.fBackscatter = static_cast<float>(sor.user.backscatterMode == 100 ? -(bc / 10.0) : -(bc / 10.0 - 30.0));
    const int at = static_cast<int16_t>(f.averagingTime);
    s.nAvgTime = (at < 180 && m_bAvgTimeInSeconds) ? at : at / 10;
    s.fEndThreshold = static_cast<float>(f.endThreshold / 1000.0);
    s.fNonReflThreshold = static_cast<float>(f.lossThreshold / 1000.0);
    s.fReflThreshold = static_cast<float>(f.reflThreshold / 1000.0);
  } else if (kind == 1) {
    // Whole numbers to the nearest: a stored 99.99 ns pulse is 100 ns.
    s.nWidthPlus = plat::TruncToInt32(std::round(trc.pulseWidth));
    s.nWavelength = plat::TruncToInt32(std::round(trc.wavelength));
    s.fIor = trc.groupIndex;
    s.fBackscatter = -trc.backscatter;
    s.nAvgTime = trc.averagingTime;
    s.fEndThreshold = trc.endThreshold;
    s.fNonReflThreshold = trc.nonReflThreshold;
    s.fReflThreshold = trc.reflThreshold;
  }
}

void COtdrDoc::CalcLossSummary(int kind, const SorRecord& sor, const TrcRecord& trc, LossSummary& loss, int points,
                               double range) {
  loss = LossSummary{};
  float length = 0.0f, total = 0.0f;
  if (kind == 0) {
    // The stored ORL is the file's whatever its events are, as the window
    // shows it: every page and report reads it from here.
    loss.fOrl = static_cast<float>(sor.key.opticalReturnLoss / 1000.0);
    const int count = KeyEventCount(sor);
    // The fibre starts at the zero point. A file with a launch fibre ahead
    // of it (a user or acquisition offset) may list an event on that fibre
    // first, as a reanalysis on the samples finds the front panel.
    const auto firstTime = static_cast<int32_t>(sor.key.events[0].propagationTime);
    const bool startsAtZero = firstTime == 0 || (EventFrameOffsetTime(sor) != 0 && firstTime < 0);
    if (count < 2 || !startsAtZero) return;
    int end = 0;
    while (end < count && !IsEndCode(sor.key.events[end].eventCode[1])) ++end;
    if (end == count) return;
    // Counted from the zero point, as the Event Table's End row: instruments
    // start the end-to-end markers at the front panel, before a launch fibre.
    const double span =
        static_cast<double>(sor.key.endToEndMarkers[1]) - std::max<int32_t>(sor.key.endToEndMarkers[0], 0);
    length = static_cast<float>(EventTimeToDistance(plat::TruncToInt32(span), kind, sor));
    total = static_cast<float>(sor.key.endToEndLoss / 1000.0);
    // The stored loss spans the instrument's markers, from the front panel
    // through the launch fibre: over the length's span, from the zero
    // point, the loss is the End row's cumulative loss.
    if (sor.key.endToEndMarkers[0] < 0 && end >= 1) {
      const ScaleGroup& group = sor.data.groups[0];
      const int n = std::clamp(std::min(points, group.pointCount), 0, kSorMaxPoints);
      std::vector<double> level(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) level[static_cast<size_t>(i)] = SampleLevelDb(group.samples[i], group.scaleFactor);
      const double launch = MarkerLaunchLevel(sor, trc, n, level.data(), range);
      const double atEnd = MarkerLossFromLaunch(end, launch, sor, n, level.data());
      if (atEnd != kNoValueD) total = static_cast<float>(atEnd);
    }
  } else if (kind == 1) {
    const int count = std::clamp(trc.eventCount, 0, kTrcMaxEvents);
    if (count < 2 || trc.events[0].type != kTrcEventStart) return;
    const TrcEvent* end = nullptr;
    for (int i = 0; i < count && !end; ++i)
      if (trc.events[i].type == kTrcEventFiberEnd) end = &trc.events[i];
    if (!end) return;
    length = end->location;
    total = end->cumLoss;
  } else {
    return;
  }
  // The end must lie on the trace; the trace's own kind measures it.
  if (length == 0.0f || GetDistance_Position(points - 2, kind, sor, trc, range) < length) return;
  loss.fFiberLength = length;
  loss.fTotalLoss = total;
  loss.fAvgAttenuation = total / length;
}

void COtdrDoc::BuildEventTable(int kind, const SorRecord& sor, const TrcRecord& trc, EventRow* rows, int& count,
                               int& endEvent, int points, const double* level, double range) {
  std::memset(rows, 0, sizeof(EventRow) * kMaxEventRows);
  if (kind != 0) {
    // A .trc trace's rows are its own events as they stand.
    if (kind == 1) BuildTrcEventRows(trc, rows, count, endEvent, range);
    return;
  }
  count = KeyEventCount(sor);
  endEvent = kNoEndEvent;
  for (int i = 0; i < count; ++i)
    if (IsEndCode(sor.key.events[i].eventCode[1])) {
      endEvent = i;
      break;
    }

  // An event without a stored time has no location, nor any distance to or
  // from it; small negative times (before the zero point) are real.
  const auto defined = [&sor](int i) { return sor.key.events[i].propagationTime != kUndefinedEventTime; };
  const auto location = [&sor](int i) {
    return EventTimeToDistance(static_cast<int32_t>(sor.key.events[i].propagationTime), 0, sor);
  };
  const bool endDefined = endEvent == kNoEndEvent || defined(endEvent);
  const double endLocation = endEvent == kNoEndEvent ? range : location(endEvent);
  const double launch = MarkerLaunchLevel(sor, trc, points, level, range);
  const int w = sor.fxd.actualWavelength;
  bool pastEnd = false;  // a row after the End row
  for (int i = 0; i < count; ++i) {
    const KeyEvent& ev = sor.key.events[i];
    EventRow& row = rows[i];
    row.nIndex = i;
    row.nType = ev.eventCode[0] == '0'                 ? kEventNonReflective
                : IsReflectiveEventCode(ev.eventCode[0]) ? kEventReflective
                                                         : kEventStart;
    switch (ev.eventCode[1]) {
      case 'A': row.nOrigin = kOriginUserAdded; break;
      case 'D': row.nType = kEventEnd; row.nOrigin = kOriginUserMoved; break;
      case 'E': row.nType = kEventEnd; break;
      case 'F': row.nOrigin = kOriginAnalysis; break;
      case 'M': row.nOrigin = kOriginUserMoved; break;
      default: break;
    }
    if (ev.propagationTime == 0) row.nType = kEventStart;

    const double at = location(i);
    row.fLocation = defined(i) ? static_cast<float>(at) : kNoValue;
    if (IsReflectiveEventCode(ev.eventCode[0])) row.fReflectance = static_cast<float>(-std::fabs(ev.reflectance / 1000.0));
    row.fLoss = static_cast<float>(ev.eventLoss / 1000.0);
    if (i >= 1) {
      // A non-positive stored attenuation at these wavelengths is no
      // measurement: show 0 rather than a negative slope.
      const bool none = (w == 1550 || w == 1330) && ev.attenuation <= 0;
      row.fAttenuation = none ? 0.0f : static_cast<float>(ev.attenuation / 1000.0);
    }
    // Every event past the zero point is measured against the one launch
    // level, the first among them; a row at or before it has none.
    row.fCumLoss = static_cast<float>(MarkerLossFromLaunch(i, launch, sor, points, level));
    if (i >= 1) {
      pastEnd = pastEnd || rows[i - 1].nType == kEventEnd;
      row.fLossPrev = LossSincePrevious(rows[i - 1], row, sor.key.events[i - 1].propagationTime == 0, pastEnd);
      row.fDistPrev = defined(i) && defined(i - 1) ? static_cast<float>(std::fabs(at - location(i - 1))) : kNoValue;
    }
    row.fDistEnd = defined(i) && endDefined ? static_cast<float>(std::fabs(endLocation - at)) : kNoValue;
  }

  // The engine's fit of the launch stretch gives the first section's
  // attenuation; it runs on the prepared trace's own samples and range.
  // Over an instrument's flat filler, or where the launch level is refused,
  // the stretch holds no fibre to fit: no value, as its cumulative losses.
  const int n = std::clamp(points, 0, kSorMaxPoints);
  if (count < 2 || n == 0) return;
  const auto sampleOf = [&sor](int i) {
    return COtdrDoc::TimeToSampleIndex(static_cast<int>(sor.key.events[i].propagationTime), 0, sor);
  };
  if (launch == kNoValueD || HoldsFlatRun(level, n, sampleOf(0), sampleOf(1))) {
    rows[1].fAttenuation = kNoValue;
    return;
  }
  // Every point is written below: no zeroing first.
  const auto pts = std::make_unique_for_overwrite<AnalysisPoint[]>(static_cast<size_t>(n));
  const ScaleGroup& group = sor.data.groups[0];
  const uint16_t factor = group.scaleFactor;
  for (int i = 0; i < n; ++i) {
    pts[i].x = static_cast<float>(i * range / n);
    pts[i].y = static_cast<float>(-SampleLevelDb(group.samples[i], factor));
  }
  // Only the table's own events are converted and evaluated.
  std::vector<AnalysisEvent> events(static_cast<size_t>(std::min(count, kMaxAnalysisEvents)));
  EventRowsToAnalysisEvents(events.data(), rows, count, kind, sor);
  EvaluateEvents(pts.get(), n, events.data(), count, static_cast<float>(w));
  if (std::isfinite(events[1].fAttenuation)) rows[1].fAttenuation = events[1].fAttenuation;
}

void COtdrDoc::EventRowsToAnalysisEvents(AnalysisEvent* out, const EventRow* rows, int& count, int kind,
                                         const SorRecord& sor) {
  if (kind != 0) return;
  const int m = std::clamp(count, 0, std::min(kMaxEventRows, kMaxAnalysisEvents));
  const int n = std::clamp(sor.data.groups[0].pointCount, 0, kSorMaxPoints);
  const double perSample = sor.fxd.dataSpacing[0] / 10000.0;
  // The engine works on the samples: the rows' locations and the marker
  // times move into their frame.
  const int64_t frame = EventFrameOffsetTime(sor);
  for (int i = 0; i < m; ++i) {
    const EventRow& r = rows[i];
    AnalysisEvent& e = out[i];
    e.nType = r.nType;
    e.nEventIndex = r.nIndex;
    e.nEndFlag = r.nOrigin;
    e.fDistance = frame == 0 ? r.fLocation : static_cast<float>(EventRowSampleKm(r.fLocation, kind, sor));
    e.fReflectance = r.fReflectance;
    e.fLoss = r.fLoss;
    e.fAttenuation = r.fAttenuation;
    e.fCumLoss = r.fCumLoss;
    if (perSample > 0.0) {
      const KeyEvent& k = sor.key.events[i];
      for (int j = 0; j < 5; ++j) {
        int idx = plat::TruncToInt32(static_cast<double>(k.markerLocations[j] + frame) / perSample);
        // A fit start beyond the data backs off 200 samples from its end.
        if (idx > n) idx = j == 0 ? n - 201 : n - 1;
        e.nRegion[j] = ClampIndex(idx, n);
      }
    }
  }
}
