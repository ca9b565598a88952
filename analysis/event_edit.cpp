#include "analysis/event_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "analysis/display_prep.h"
#include "analysis/measure.h"
#include "analysis/trc_events.h"
#include "analysis/trace_units.h"
#include "document/app_globals.h"
#include "platform/numeric.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

int KeyCount(const SorRecord& sor) { return std::clamp<int>(sor.key.eventCount, 0, kSorMaxKeyEvents); }

int TimeOf(const KeyEvent& e) { return static_cast<int>(e.propagationTime); }

// Closer than 1.5 samples in time to a key event other than skip.
bool EventNear(const SorRecord& sor, int t, int skip) {
  const double limit = sor.fxd.dataSpacing[0] * 1.5 / 10000.0;
  for (int j = 0; j < KeyCount(sor); ++j) {
    if (j != skip && std::fabs(static_cast<double>(t) - TimeOf(sor.key.events[j])) < limit) return true;
  }
  return false;
}

int16_t To16(float v) { return static_cast<int16_t>(plat::TruncToInt32(v)); }

// The stored values of v in a key event.
void StoreValues(KeyEvent& e, const EventEditValues& v) {
  e.attenuation = To16(COtdrDoc::RoundDecimals(static_cast<float>(v.attenuation * 1000.0 * g_dUnitFactor), 1));
  e.eventLoss = To16(COtdrDoc::RoundDecimals(v.loss * 1000.0f, 1));
  e.reflectance = plat::TruncToInt32(COtdrDoc::RoundDecimals(v.reflectance * 1000.0f, 1));
}

// The end-to-end fields follow an end event at index i.
void SetEndToEnd(COtdrDoc& doc, int i) {
  SorRecord& sor = doc.m_sorRecord;
  sor.key.endToEndMarkers[1] = TimeOf(sor.key.events[i]);
  sor.key.endToEndLoss = plat::TruncToInt32(
      COtdrDoc::CalcMarkerLoss(i, 0, sor, doc.m_trcRecord, doc.m_nPoints, doc.m_dLevel, doc.m_dRange) * 1000.0);
}

int TrcCount(const TrcRecord& trc) { return std::clamp(trc.eventCount, 0, kTrcMaxEvents); }

// 1.5 samples of a .trc trace, in km; a sample is the record's range over
// its point count.
double TrcNearLimit(const TrcRecord& trc) { return 1.5 * trc.acqRange / std::max(trc.pointCount, 1); }

// A .trc event other than skip lies closer than 1.5 samples to km.
bool TrcEventNear(const TrcRecord& trc, double km, int skip) {
  for (int j = 0; j < TrcCount(trc); ++j) {
    if (j != skip && std::fabs(trc.events[j].location - km) < TrcNearLimit(trc)) return true;
  }
  return false;
}

// The events numbered in order from base.
void RenumberTrc(TrcRecord& trc, int32_t base) {
  for (int j = 0; j < TrcCount(trc); ++j) trc.events[j].number = base + j;
}

int32_t TrcNumberBase(const TrcRecord& trc) { return TrcCount(trc) > 0 && trc.events[0].number == 0 ? 0 : 1; }

// A stored value as the dialog shows it: a value the file holds that is no
// number shows as 0, one too large to scale for rounding as it stands.
float Shown(float v, int decimals) {
  if (!std::isfinite(v)) return 0.0f;
  const float r = COtdrDoc::RoundDecimals(v, decimals);
  return std::isfinite(r) ? r : v;
}

void Rebuild(COtdrDoc& doc, int kind, bool lossSummary) {
  if (lossSummary) {
    COtdrDoc::CalcLossSummary(kind, doc.m_sorRecord, doc.m_trcRecord, doc.m_lossSummary, doc.m_nPoints, doc.m_dRange);
  }
  COtdrDoc::BuildEventTable(kind, doc.m_sorRecord, doc.m_trcRecord, doc.m_events, doc.m_nEventCount, doc.m_nEndEvent,
                            doc.m_nPoints, doc.m_dLevel, doc.m_dRange);
  g_bEventsChangedGraph = 1;
  g_bEventsChangedFiberInfo = 1;
  doc.UpdateAllViews(nullptr);
  doc.SetModifiedFlag(true);
}

// The start and the end hold the link's summary (its length and total
// loss come from them): they are not deleted. The views are drawn again
// from the unchanged document, in case a window took the row away first.
bool KeepProtected(COtdrDoc& doc) {
  doc.UpdateAllViews(nullptr);
  return false;
}

}  // namespace

std::string EditRefusalText(EditRefusal r) {
  switch (r) {
    case EditRefusal::EventHere:
      return g_uiText[kTextEventAlreadyHere];
    case EditRefusal::EndExists:
      return g_uiText[kTextEndExists];
    case EditRefusal::StartExists:
      return g_uiText[kTextStartExists];
    case EditRefusal::StartNotAtZero:
      return "开始事件的位置必须为0";
    default:
      return {};
  }
}

EventEditValues RoundEntered(const EventEditValues& v) {
  EventEditValues r = v;
  r.location = COtdrDoc::RoundDecimals(v.location, 5);
  r.reflectance = COtdrDoc::RoundDecimals(v.reflectance, 3);
  r.attenuation = COtdrDoc::RoundDecimals(v.attenuation, 3);
  r.loss = COtdrDoc::RoundDecimals(v.loss, 3);
  r.cumLoss = COtdrDoc::RoundDecimals(v.cumLoss, 3);
  return r;
}

EventEditValues ModifyPreload(const COtdrDoc& doc, int index) {
  EventEditValues v;
  const SorRecord& sor = doc.m_sorRecord;
  if (index < 0 || index >= KeyCount(sor)) return v;
  const KeyEvent& e = sor.key.events[index];
  v.location = static_cast<float>(COtdrDoc::EventTimeToDistance(TimeOf(e), 0, sor) * g_dUnitFactor);
  v.attenuation = static_cast<float>(e.attenuation / 1000.0 / g_dUnitFactor);
  v.loss = e.eventLoss / 1000.0f;
  // Reflectance is stored negative (as files, the engine and Add store it);
  // the dialog shows it negative whatever the stored sign.
  v.reflectance = -std::fabs(e.reflectance / 1000.0f);
  v.cumLoss = 0.0f;
  if (e.propagationTime == 0) {
    v.type = kEventStart;
    v.loss = 0.0f;
    v.attenuation = 0.0f;
  } else if (e.eventCode[1] == 'E' || e.eventCode[1] == 'D') {
    v.type = kEventEnd;
    v.loss = 0.0f;
  } else if (IsReflectiveEventCode(e.eventCode[0])) {
    v.type = kEventReflective;
  } else {
    v.type = kEventNonReflective;
    v.reflectance = 0.0f;
  }
  v.location = COtdrDoc::RoundDecimals(v.location, 4);
  // A stored value beyond what the dialog accepts (a loss of 32.767 dB,
  // the file's "no value" reflectance) shows as the nearest it accepts, so
  // that OK on an untouched dialog is never refused; left as shown, the
  // stored value is kept.
  const float attLimit = std::floor(static_cast<float>(32.0 / g_dUnitFactor) * 1000.0f) / 1000.0f;
  v.attenuation = std::clamp(COtdrDoc::RoundDecimals(v.attenuation, 3), -attLimit, attLimit);
  v.loss = std::clamp(COtdrDoc::RoundDecimals(v.loss, 3), -32.0f, 32.0f);
  v.reflectance = std::clamp(COtdrDoc::RoundDecimals(v.reflectance, 3), -65.0f, 0.0f);
  return v;
}

EditRefusal ModifyKeyEvent(COtdrDoc& doc, int index, const EventEditValues& entered, bool locationChanged) {
  SorRecord& sor = doc.m_sorRecord;
  const int count = KeyCount(sor);
  if (index < 0 || index >= count) return EditRefusal::None;
  const EventEditValues v = RoundEntered(entered);
  // What the dialog showed: a value the person left as shown is not
  // written back, so the stored one keeps every digit (and a gain, or a
  // reflectance the dialog cannot show, stays as the file holds it).
  const EventEditValues shown = ModifyPreload(doc, index);
  const auto differs = [](float a, float b) { return !(std::fabs(a - b) < 0.0005f); };
  const bool typeChanged = v.type != shown.type;
  const bool lossChanged = differs(v.loss, shown.loss);
  const bool attenuationChanged = differs(v.attenuation, shown.attenuation);
  // The type decides whether the reflectance is stored at all.
  const bool reflectanceChanged = typeChanged || differs(v.reflectance, shown.reflectance);
  if (!locationChanged && !typeChanged && !lossChanged && !attenuationChanged && !reflectanceChanged)
    return EditRefusal::None;

  // An event whose location was left as shown keeps its time: the shown
  // value is rounded, and its time would move the event.
  const int t = locationChanged ? doc.DistanceToEventTime(static_cast<float>(v.location / g_dUnitFactor))
                                : TimeOf(sor.key.events[index]);
  if (locationChanged && EventNear(sor, t, index)) return EditRefusal::EventHere;

  KeyEvent& e = sor.key.events[index];
  e.propagationTime = static_cast<uint32_t>(t);
  KeyEvent entered16{};
  StoreValues(entered16, v);
  if (attenuationChanged) e.attenuation = entered16.attenuation;
  if (lossChanged) e.eventLoss = entered16.eventLoss;
  if (reflectanceChanged) e.reflectance = entered16.reflectance;
  // The second letter marks the hand edit; the first follows the type only
  // when the type changed, so that a saturated reflective event ("2")
  // stays one.
  e.eventCode[1] = v.type == kEventEnd ? 'D' : 'M';
  if (typeChanged) e.eventCode[0] = v.type == kEventNonReflective ? '0' : '1';
  // Keep the key events in time order: the whole record moves one place at
  // a time.
  int i = index;
  while (locationChanged && i > 0 && TimeOf(sor.key.events[i - 1]) > TimeOf(sor.key.events[i])) {
    std::swap(sor.key.events[i - 1], sor.key.events[i]);
    --i;
  }
  while (locationChanged && i + 1 < count && TimeOf(sor.key.events[i + 1]) < TimeOf(sor.key.events[i])) {
    std::swap(sor.key.events[i + 1], sor.key.events[i]);
    ++i;
  }
  if (locationChanged) {
    KeyEvent& moved = sor.key.events[i];
    moved.markerLocations[0] = moved.markerLocations[1] = TimeOf(moved);
    moved.markerLocations[2] = moved.markerLocations[3] = moved.markerLocations[4] = 0;
    if (v.type == kEventEnd) SetEndToEnd(doc, i);
  }
  Rebuild(doc, g_nEditFileKind, true);
  return EditRefusal::None;
}

bool DeleteEvent(COtdrDoc& doc, int index, int kind) {
  if (kind == 1) {
    TrcRecord& trc = doc.m_trcRecord;
    const int count = std::clamp(trc.eventCount, 0, kTrcMaxEvents);
    if (index < 0 || index >= count) return false;
    if (trc.events[index].type == kTrcEventStart || trc.events[index].type == kTrcEventFiberEnd)
      return KeepProtected(doc);
    std::move(trc.events + index + 1, trc.events + count, trc.events + index);
    std::memset(&trc.events[count - 1], 0, sizeof(TrcEvent));
    trc.eventCount = count - 1;
  } else {
    SorRecord& sor = doc.m_sorRecord;
    const int count = KeyCount(sor);
    if (index < 0 || index >= count) return false;
    const KeyEvent& e = sor.key.events[index];
    if (e.propagationTime == 0 || e.eventCode[1] == 'D' || e.eventCode[1] == 'E') return KeepProtected(doc);
    for (int j = index; j + 1 < count; ++j) {
      sor.key.events[j] = sor.key.events[j + 1];
      --sor.key.events[j].eventNumber;
    }
    std::memset(&sor.key.events[count - 1], 0, sizeof(KeyEvent));
    sor.key.eventCount = static_cast<int16_t>(count - 1);
  }
  // The summary follows, as after the other edits: reopening the saved file
  // computes it from the events that are left (a first event before the
  // start that goes gives the summary its values).
  Rebuild(doc, kind, true);
  return true;
}

EditRefusal AddEventCheck(const COtdrDoc& doc, const EventEditValues& v, int kind) {
  if (kind == 1) {
    const TrcRecord& trc = doc.m_trcRecord;
    // The events hold km; the entered location is in the display unit.
    const double km = v.location / g_dUnitFactor;
    for (int j = 0; j < TrcCount(trc); ++j) {
      const TrcEvent& e = trc.events[j];
      if (v.type == kEventStart && e.type == kTrcEventStart) return EditRefusal::StartExists;
      if (v.type == kEventEnd && e.type == kTrcEventFiberEnd) return EditRefusal::EndExists;
      if (std::fabs(e.location - km) < TrcNearLimit(trc)) return EditRefusal::EventHere;
    }
    return EditRefusal::None;
  }
  const SorRecord& sor = doc.m_sorRecord;
  const int t = doc.DistanceToEventTime(static_cast<float>(v.location / g_dUnitFactor));
  for (int j = 0; j < KeyCount(sor); ++j) {
    const KeyEvent& e = sor.key.events[j];
    if (v.type == kEventStart && e.propagationTime == 0) return EditRefusal::StartExists;
    if (v.type == kEventStart && v.location != 0.0f) return EditRefusal::StartNotAtZero;
    if (v.type == kEventEnd && j != 0 && (e.eventCode[1] == 'E' || e.eventCode[1] == 'D')) return EditRefusal::EndExists;
    if (std::fabs(static_cast<double>(t) - TimeOf(e)) < sor.fxd.dataSpacing[0] * 1.5 / 10000.0)
      return EditRefusal::EventHere;
  }
  return EditRefusal::None;
}

EditRefusal AddKeyEvent(COtdrDoc& doc, const EventEditValues& v) {
  SorRecord& sor = doc.m_sorRecord;
  const int count = KeyCount(sor);
  // Both the key events and the rows hold 1000.
  if (count >= kSorMaxKeyEvents || count >= kMaxEventRows) return EditRefusal::Full;
  KeyEvent e{};
  const int t = doc.DistanceToEventTime(static_cast<float>(v.location / g_dUnitFactor));
  e.propagationTime = static_cast<uint32_t>(t);
  StoreValues(e, v);
  e.eventCode[0] = v.type == kEventNonReflective ? '0' : '1';
  e.eventCode[1] = v.type == kEventEnd ? 'D' : 'A';
  std::memcpy(e.eventCode + 2, "9999", 4);
  std::memcpy(e.lossTechnique, "LS", 2);
  e.markerLocations[0] = e.markerLocations[1] = t;
  int at = 0;
  while (at < count && TimeOf(sor.key.events[at]) <= t) ++at;
  std::move_backward(sor.key.events + at, sor.key.events + count, sor.key.events + count + 1);
  sor.key.events[at] = e;
  sor.key.eventCount = static_cast<int16_t>(count + 1);
  for (int j = 0; j <= count; ++j) sor.key.events[j].eventNumber = static_cast<uint16_t>(j);
  if (v.type == kEventEnd) SetEndToEnd(doc, at);
  Rebuild(doc, g_nEditFileKind, true);
  return EditRefusal::None;
}

EventEditValues ModifyTrcPreload(const COtdrDoc& doc, int index) {
  EventEditValues v;
  const TrcRecord& trc = doc.m_trcRecord;
  if (index < 0 || index >= TrcCount(trc)) return v;
  const TrcEvent& e = trc.events[index];
  v.type = TrcRowType(e.type);
  v.location = Shown(static_cast<float>(e.location * g_dUnitFactor), 4);
  v.cumLoss = v.type == kEventStart ? 0.0f : Shown(e.cumLoss, 3);
  return v;
}

EditRefusal ModifyTrcEvent(COtdrDoc& doc, int index, const EventEditValues& entered, bool locationChanged) {
  TrcRecord& trc = doc.m_trcRecord;
  const int count = TrcCount(trc);
  if (index < 0 || index >= count) return EditRefusal::None;
  const EventEditValues v = RoundEntered(entered);
  const float km = static_cast<float>(v.location / g_dUnitFactor);
  if (locationChanged && TrcEventNear(trc, km, index)) return EditRefusal::EventHere;

  const int32_t base = TrcNumberBase(trc);
  TrcEvent& e = trc.events[index];
  if (locationChanged) e.location = km;
  e.type = TrcStoredType(e.type, v.type);
  // The start has no cumulative loss to edit; an unchanged one keeps every
  // digit the file gave it.
  if (v.type != kEventStart && entered.cumLoss != Shown(e.cumLoss, 3)) e.cumLoss = v.cumLoss;
  int i = index;
  while (i > 0 && trc.events[i - 1].location > trc.events[i].location) {
    std::swap(trc.events[i - 1], trc.events[i]);
    --i;
  }
  while (i + 1 < count && trc.events[i + 1].location < trc.events[i].location) {
    std::swap(trc.events[i + 1], trc.events[i]);
    ++i;
  }
  if (i != index) RenumberTrc(trc, base);
  Rebuild(doc, 1, true);
  return EditRefusal::None;
}

EditRefusal AddTrcEvent(COtdrDoc& doc, const EventEditValues& v) {
  TrcRecord& trc = doc.m_trcRecord;
  const int count = TrcCount(trc);
  if (count >= kTrcMaxEvents || count >= kMaxEventRows) return EditRefusal::Full;
  const int32_t base = TrcNumberBase(trc);
  TrcEvent e{};
  e.type = v.type;
  e.location = static_cast<float>(v.location / g_dUnitFactor);
  e.cumLoss = v.type == kEventStart ? 0.0f : v.cumLoss;
  int at = 0;
  while (at < count && trc.events[at].location <= e.location) ++at;
  std::move_backward(trc.events + at, trc.events + count, trc.events + count + 1);
  trc.events[at] = e;
  trc.eventCount = count + 1;
  RenumberTrc(trc, base);
  // A file without an event section gets one, or the event would not be
  // saved.
  trc.eventVersion = std::max(trc.eventVersion, 1);
  Rebuild(doc, 1, true);
  return EditRefusal::None;
}

double DefaultAddAttenuation(const COtdrDoc& doc, double d, int m) {
  const int count = std::clamp(doc.m_nEventCount, 0, kMaxEventRows);
  if (count == 0 || std::fabs(d) < 1e-7) return 0.0;
  // d is the marker's distance on the samples; the rows keep the file's.
  d = SampleKmToRowKm(d, doc.m_nTraceFileKind, doc.m_sorRecord);
  if (d > doc.m_events[count - 1].fLocation) return 0.0;
  const SorRecord& sor = doc.m_sorRecord;
  const int keys = KeyCount(sor);
  double p = doc.m_events[0].fLocation;
  int keyIndex = keys - 1;
  for (int j = 0; j + 1 < count; ++j) {
    if (doc.m_events[j].fLocation < d && d < doc.m_events[j + 1].fLocation) {
      p = doc.m_events[j].fLocation;
      keyIndex = j;
      break;
    }
  }
  if (keyIndex < 0 || keyIndex >= keys) return 0.0;
  const ScaleGroup& group = sor.data.groups[0];
  const int samples = std::clamp(group.pointCount, 0, kSorGroupSamples);
  if (samples == 0) return 0.0;
  const int q = COtdrDoc::TimeToSampleIndex(sor.key.events[keyIndex].markerLocations[1], 0, sor);
  auto level = [&](int i) { return SampleLevelDb(group.samples[std::clamp(i, 0, samples - 1)], group.scaleFactor); };
  const double a = (level(m) - level(q)) / (d - p);
  return std::isfinite(a) ? a : 0.0;
}
