#include "analysis/reanalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/engine.h"
#include "analysis/measure.h"
#include "analysis/display_prep.h"
#include "analysis/trace_units.h"
#include "document/app_globals.h"
#include "platform/numeric.h"

namespace {

constexpr int kMinSamples = 11;

// A confirmed value in the file's integer unit (scale units per dB, per
// index step ...), rounded to the nearest unit: the float that holds 1.4666
// or -52.1 lies a hair below the decimal value, and truncating it would
// store one unit less than the person confirmed.
int32_t StoredUnits(double v, double scale) { return plat::TruncToInt32(std::round(v * scale)); }

// A loss or attenuation in a 16-bit field: the nearest value it holds, so
// an end loss of 37.553 dB is kept as 32.767 rather than read back as a
// gain.
int16_t Stored16(double v) { return static_cast<int16_t>(std::clamp(StoredUnits(v, 1000.0), -32767, 32767)); }

// The rows as the table built from the saved file shows them: locations
// from the stored times, the stored losses, reflectances and attenuations,
// types and the end by the stored codes, and the cumulative losses measured
// from the launch as an opened file's are, so that the table reads the same
// before and after a save (whether or not the program's own block keeps
// them). Only the levels are the engine's.
void RowsAsStored(COtdrDoc& doc, const std::vector<AnalysisEvent>& events) {
  COtdrDoc::BuildEventTable(0, doc.m_sorRecord, doc.m_trcRecord, doc.m_events, doc.m_nEventCount, doc.m_nEndEvent,
                            doc.m_nPoints, doc.m_dLevel, doc.m_dRange);
  const int count = std::min(static_cast<int>(events.size()), doc.m_nEventCount);
  for (int i = 0; i < count; ++i) doc.m_events[i].fLevel = events[static_cast<size_t>(i)].fLevel;
}

// The engine's events as the file keeps them. The engine measures on the
// samples from their first one; a file measured through a launch fibre
// counts its table from the fibre's far end (the zero point), with the
// front panel and the launch fibre before it. Such a file's table starts
// at the zero point as the instrument's does: the event found there (within
// a pulse length and two samples, the engine's reach in placing an echo)
// is its start, at time 0, and what lies before it, inside the launch
// fibre, is left out. Where nothing was found at the zero point an empty
// start is put there. times gets each kept event's stored time.
std::vector<AnalysisEvent> EventsInTheFilesFrame(const COtdrDoc& doc, const std::vector<AnalysisEvent>& found,
                                                 std::vector<int64_t>& times) {
  const SorRecord& sor = doc.m_sorRecord;
  const int64_t frameOffset = EventFrameOffsetTime(sor);
  times.clear();
  std::vector<AnalysisEvent> kept;
  // The file counts its times in its own frame: the engine's go back less
  // the frame's offset.
  const auto timeOf = [&](const AnalysisEvent& ev) {
    return static_cast<int64_t>(doc.DistanceToEventTime(ev.fDistance)) - frameOffset;
  };
  if (frameOffset <= 0) {
    for (const AnalysisEvent& ev : found) {
      kept.push_back(ev);
      times.push_back(timeOf(ev));
    }
    return kept;
  }
  const double perSample = sor.fxd.dataSpacing[0] / 10000.0;
  const double reach = static_cast<double>(sor.fxd.pulseWidth[0]) * 10.0 + 2.0 * perSample;
  // The start is the event nearest the zero point within that reach (with
  // a long pulse the front panel of a short launch cord lies within it too).
  size_t first = 0;
  while (first < found.size() && static_cast<double>(timeOf(found[first])) < -reach) ++first;
  bool atZero = false;
  double nearest = reach;
  for (size_t i = first; i < found.size(); ++i) {
    const double t = static_cast<double>(timeOf(found[i]));
    if (t > reach) break;
    if (std::fabs(t) <= nearest && found[i].nEndFlag != kAnalysisEndFlag) {
      nearest = std::fabs(t);
      first = i;
      atZero = true;
    }
  }
  // Without one, what lies before the zero point is inside the launch fibre.
  if (!atZero)
    while (first < found.size() && timeOf(found[first]) < 0) ++first;
  if (!atZero) {
    // An empty start at the zero point, its fit windows on its own sample.
    AnalysisEvent start{};
    start.nType = kAnalysisStart;
    start.fDistance = static_cast<float>(EventRowSampleKm(0.0, 0, sor));
    const int sample = perSample > 0.0 ? plat::TruncToInt32(std::round(static_cast<double>(frameOffset) / perSample)) : 0;
    for (int32_t& r : start.nRegion) r = sample;
    start.nEventIndex = start.nStartIndex = start.nEndIndex = start.nPeakIndex = sample;
    kept.push_back(start);
    times.push_back(0);
  }
  for (size_t i = first; i < found.size(); ++i) {
    kept.push_back(found[i]);
    times.push_back(i == first && atZero ? 0 : timeOf(found[i]));
  }
  return kept;
}

}  // namespace

bool CanReanalyse(const COtdrDoc& doc) {
  if (!doc.HasTrace() || doc.m_nTraceFileKind == 1) return false;
  const SorRecord& sor = doc.m_sorRecord;
  // The group index is not asked for: the run sets it from the confirmed IOR.
  return sor.data.groups[0].pointCount >= kMinSamples && sor.fxd.dataSpacing[0] > 0;
}

void SetAnalysisParams(const COtdrDoc& doc, const ReanalysisSettings& s, float range, AnalysisParams& p) {
  const SorFxdParams& f = doc.m_sorRecord.fxd;
  p.fRange = range;
  p.nPulseWidth = f.pulseWidth[0];
  p.fBackscatter = 30.0f - s.backscatter;
  p.fReflThreshold = s.reflThreshold;
  p.fNonReflThreshold = s.nonReflThreshold;
  p.fEndThreshold = s.endThreshold;
  p.nOption = 0;
  p.fWavelength = EngineWavelength(f.actualWavelength);
  p.nTotalLoss = 0;
  p.nSpacing = static_cast<int32_t>(f.dataSpacing[0] / 10000);
  p.bCutAtEnd = 0;
}

int RunReanalysis(COtdrDoc& doc, const ReanalysisSettings& s) {
  if (!CanReanalyse(doc)) return -1;
  SorRecord& sor = doc.m_sorRecord;
  SorFxdParams& fxd = sor.fxd;

  // The confirmed values become the trace's parameters.
  doc.m_summary.fIor = s.ior;
  doc.m_summary.fBackscatter = s.backscatter;
  doc.m_summary.fEndThreshold = s.endThreshold;
  doc.m_summary.fNonReflThreshold = s.nonReflThreshold;
  doc.m_summary.fReflThreshold = s.reflThreshold;

  // The trace's extent and its acquisition range follow the index it now
  // has, taken as stored: the figures the saved file gives when it is
  // opened again.
  fxd.groupIndex = StoredUnits(s.ior, 100000.0);
  // The thresholds the events are found with go into the record with the
  // index and the backscatter, so that a file saved under any name names
  // the settings its events were found with (stored as magnitudes).
  const auto threshold = [](float v) { return static_cast<uint16_t>(std::clamp(StoredUnits(std::fabs(v), 1000.0), 0, 65535)); };
  fxd.endThreshold = threshold(s.endThreshold);
  fxd.lossThreshold = threshold(s.nonReflThreshold);
  fxd.reflThreshold = threshold(s.reflThreshold);
  const double oldRange = doc.m_dRange;
  const double span = SorTraceLengthKm(sor);
  doc.m_dRange = span;
  // The markers stay on their samples, which now lie at other distances:
  // the distances they were given move with them, as a marker move sets
  // them, so that A-B reads as the labels do.
  const auto markerKm = [&doc, span](int sample) { return doc.m_nPoints > 1 ? sample * span / (doc.m_nPoints - 1) : 0.0; };
  if (g_dMarkerADist != 0.0 || g_dMarkerBDist != 0.0) {
    g_dMarkerADist = markerKm(doc.m_nMarkerA);
    g_dMarkerBDist = markerKm(doc.m_nMarkerB);
  }
  // Their completed-move copies scale with the range.
  if (oldRange > 0.0) {
    g_dMarkerADistPrev *= span / oldRange;
    g_dMarkerBDistPrev *= span / oldRange;
  }
  doc.m_dAcqRange = AcquisitionRangeKm(fxd);
  doc.m_summary.fDistance = static_cast<float>(doc.m_dAcqRange);

  // The acquisition range in km by the file's distance unit, as the
  // Parameters window shows it: a "km" file stores ten times the km.
  SetAnalysisParams(doc, s, static_cast<float>(AcquisitionRangeKm(fxd)), g_analysisParams);
  doc.m_bReanalysed = 1;
  doc.m_bAnalysisParamsValid = 1;

  // The points: levels of the first group against distance. A group that
  // holds fewer samples than the block's total leaves no zero points.
  const ScaleGroup& group = sor.data.groups[0];
  const int groupCount = std::clamp(group.pointCount, 0, kSorGroupSamples);
  const int n = std::min(groupCount, std::clamp(sor.data.pointCount, 0, kSorMaxPoints));
  std::vector<AnalysisPoint> points(static_cast<size_t>(std::max(n, 1)));
  for (int i = 0; i < n; ++i) {
    points[static_cast<size_t>(i)].y = static_cast<float>(-SampleLevelDb(group.samples[i], group.scaleFactor));
    points[static_cast<size_t>(i)].x = static_cast<float>(i * span / (groupCount - 1));
  }
  std::vector<AnalysisEvent> found(kMaxAnalysisEvents);
  const int limit = std::min({kMaxAnalysisEvents, kMaxEventRows, kSorMaxKeyEvents});
  found.resize(static_cast<size_t>(std::clamp(AnalyzeTrace(points.data(), n, found.data(), g_analysisParams), 0, limit)));
  std::vector<int64_t> times;
  std::vector<AnalysisEvent> events = EventsInTheFilesFrame(doc, found, times);
  if (static_cast<int>(events.size()) > limit) {
    events.resize(static_cast<size_t>(limit));
    times.resize(static_cast<size_t>(limit));
  }
  const int count = static_cast<int>(events.size());

  SorKeyEvents& key = sor.key;
  const int oldCount = std::max(std::clamp<int>(key.eventCount, 0, kSorMaxKeyEvents), std::clamp(doc.m_nEventCount, 0, kMaxEventRows));
  key.endToEndMarkers[0] = key.endToEndMarkers[1] = 0;
  doc.m_nEndEvent = kNoEndEvent;
  const double perSample = fxd.dataSpacing[0] / 10000.0;
  const int64_t frameOffset = EventFrameOffsetTime(sor);
  bool endFound = false;
  for (int i = 0; i < count; ++i) {
    const AnalysisEvent& ev = events[static_cast<size_t>(i)];
    const bool end = ev.nEndFlag == kAnalysisEndFlag;
    KeyEvent& k = key.events[i];
    if (i >= std::clamp<int>(key.eventCount, 0, kSorMaxKeyEvents)) {
      // A slot that held no event starts as Add makes one.
      k = KeyEvent{};
      k.eventCode[0] = '1';
      std::memcpy(k.eventCode + 2, "9999", 4);
      std::memcpy(k.lossTechnique, "LS", 2);
    }
    k.eventNumber = static_cast<uint16_t>(i);
    k.propagationTime = static_cast<uint32_t>(times[static_cast<size_t>(i)]);  // modulo 2^32, as stored
    // The engine's regions, so that the event's fits can be found again:
    // rounded up, since reading them back divides and truncates.
    for (int j = 0; j < 5; ++j)
      k.markerLocations[j] = plat::TruncToInt32(std::ceil(ev.nRegion[j] * perSample) - static_cast<double>(frameOffset));
    const size_t len = strnlen(ev.szComment, kCommentSize);
    std::memset(k.comment, 0, sizeof k.comment);
    std::memcpy(k.comment, ev.szComment, std::min(len, sizeof k.comment - 1));
    // Negative, as every reader takes it: an echo in the noise behind the
    // end can measure above its backscatter.
    const int32_t reflectance = StoredUnits(ev.fReflectance, 1000.0);
    k.reflectance = reflectance > 0 ? -reflectance : reflectance;
    // The engine's attenuation is in dB/km already.
    k.attenuation = Stored16(ev.fAttenuation);
    k.eventLoss = Stored16(ev.fLoss);
    k.eventCode[1] = end ? 'E' : 'F';
    if (end) {
      doc.m_nEndEvent = i;
      key.endToEndMarkers[1] = static_cast<int32_t>(k.propagationTime);
      endFound = true;
    }
    if (ev.nType == kAnalysisStart) {
      // The start keeps its letter, but a reflectance found at the start
      // must be read back from the file as one.
      if (ev.fReflectance != 0.0f && k.eventCode[0] != '1' && k.eventCode[0] != '2') k.eventCode[0] = '1';
    } else if (ev.nType == kAnalysisReflective) {
      k.eventCode[0] = '1';
    } else if (ev.nType == kAnalysisNonReflective) {
      k.eventCode[0] = '0';
    }
  }
  for (int i = count; i < oldCount; ++i) key.events[i] = KeyEvent{};
  key.eventCount = static_cast<int16_t>(count);
  RowsAsStored(doc, events);
  // The end-to-end loss is the End row's cumulative loss: the one figure
  // the table, Total Fiber Information and the saved file all give, counted
  // from the start at the zero point. Where the End row has none, 0, the
  // value Total Loss shows as none: the engine's total counts from its first
  // sample, through a launch fibre, which the table leaves out.
  if (endFound) {
    const float endCum = doc.m_events[doc.m_nEndEvent].fCumLoss;
    key.endToEndLoss = endCum == kNoValue ? 0 : StoredUnits(endCum, 1000.0);
  }
  // In the file's own backscatter mode: mode 100 stores the coefficient
  // without the 30 dB offset the engine's value carries.
  const double scatter = sor.user.backscatterMode == 100 ? -static_cast<double>(s.backscatter) : g_analysisParams.fBackscatter;
  fxd.backscatter = static_cast<uint16_t>(StoredUnits(scatter, 10.0));
  g_bEventsChangedGraph = 1;
  g_bEventsChangedFiberInfo = 1;

  // Length and loss as the saved file gives them when opened again; the
  // return loss keeps its value.
  LossSummary& loss = doc.m_lossSummary;
  const float orl = loss.fOrl;
  COtdrDoc::CalcLossSummary(0, sor, doc.m_trcRecord, loss, doc.m_nPoints, doc.m_dRange);
  loss.fOrl = orl;

  doc.UpdateAllViews(nullptr);
  doc.SetModifiedFlag(true);
  return count;
}
