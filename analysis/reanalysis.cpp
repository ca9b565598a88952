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
// types and the end by the stored codes. Only the engine's cumulative
// losses and levels are taken from the run (the program's own block keeps
// them in the file), with the loss since the previous event derived from
// them.
void RowsAsStored(COtdrDoc& doc, const AnalysisEvent* events, int count) {
  COtdrDoc::BuildEventTable(0, doc.m_sorRecord, doc.m_trcRecord, doc.m_events, doc.m_nEventCount, doc.m_nEndEvent,
                            doc.m_nPoints, doc.m_dLevel, doc.m_dRange);
  bool pastEnd = false;
  for (int i = 0; i < count; ++i) {
    EventRow& row = doc.m_events[i];
    row.fLevel = events[i].fLevel;
    if (i == 0) continue;  // the first row has no cumulative loss
    row.fCumLoss = events[i].fCumLoss;
    pastEnd = pastEnd || doc.m_events[i - 1].nType == kEventEnd;
    row.fLossPrev = LossSincePrevious(doc.m_events[i - 1], row,
                                      i == 1 && doc.m_sorRecord.key.events[0].propagationTime == 0, pastEnd);
  }
}

}  // namespace

bool CanReanalyse(const COtdrDoc& doc) {
  if (!doc.HasTrace() || TraceKindFromName(doc.m_strTraceName) == 1) return false;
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
  const double span = SorTraceLengthKm(sor);
  doc.m_dRange = span;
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
  std::vector<AnalysisEvent> events(kMaxAnalysisEvents);
  const int count = std::clamp(AnalyzeTrace(points.data(), n, events.data(), g_analysisParams), 0,
                               std::min({kMaxAnalysisEvents, kMaxEventRows, kSorMaxKeyEvents}));

  SorKeyEvents& key = sor.key;
  const int oldCount = std::max(std::clamp<int>(key.eventCount, 0, kSorMaxKeyEvents), std::clamp(doc.m_nEventCount, 0, kMaxEventRows));
  key.endToEndMarkers[0] = key.endToEndMarkers[1] = 0;
  doc.m_nEndEvent = kNoEndEvent;
  const double perSample = fxd.dataSpacing[0] / 10000.0;
  const int64_t frameOffset = EventFrameOffsetTime(sor);
  bool endFound = false;
  for (int i = 0; i < count; ++i) {
    const AnalysisEvent& ev = events[static_cast<size_t>(i)];
    const float x = ev.fDistance;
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
    // The engine measures on the samples; the file counts its times in its
    // own frame, so the times go back less the frame's offset.
    k.propagationTime = static_cast<uint32_t>(doc.DistanceToEventTime(x) - frameOffset);  // modulo 2^32, as stored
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
      key.endToEndMarkers[0] = 0;
      // The start keeps its letter, but a reflectance found at the start
      // must be read back from the file as one.
      if (ev.fReflectance != 0.0f && k.eventCode[0] != '1' && k.eventCode[0] != '2') k.eventCode[0] = '1';
    } else if (ev.nType == kAnalysisReflective) {
      k.eventCode[0] = '1';
    } else if (ev.nType == kAnalysisNonReflective) {
      k.eventCode[0] = '0';
    }
  }
  if (endFound) key.endToEndLoss = g_analysisParams.nTotalLoss;
  for (int i = count; i < oldCount; ++i) key.events[i] = KeyEvent{};
  key.eventCount = static_cast<int16_t>(count);
  RowsAsStored(doc, events.data(), count);
  // In the file's own backscatter mode: mode 100 stores the coefficient
  // without the 30 dB offset the engine's value carries.
  const double scatter = sor.user.backscatterMode == 100 ? -static_cast<double>(s.backscatter) : g_analysisParams.fBackscatter;
  fxd.backscatter = static_cast<uint16_t>(StoredUnits(scatter, 10.0));
  g_bEventsChangedGraph = 1;
  g_bEventsChangedFiberInfo = 1;

  LossSummary& loss = doc.m_lossSummary;
  loss.fFiberLength = static_cast<float>(
      COtdrDoc::EventTimeToDistance(key.endToEndMarkers[1] - key.endToEndMarkers[0], 0, sor));
  loss.fTotalLoss = g_analysisParams.nTotalLoss / 1000.0f;
  loss.fAvgAttenuation = loss.fFiberLength == 0.0f ? 0.0f : loss.fTotalLoss / loss.fFiberLength;

  doc.UpdateAllViews(nullptr);
  doc.SetModifiedFlag(true);
  return count;
}
