#include "document/event_cell_text.h"

#include <cmath>

#include "document/app_globals.h"
#include "document/sor_record.h"
#include "document/value_format.h"
#include "platform/numeric.h"
#include "platform/textcodec.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

using plat::Format;

namespace {

bool Missing(float v) { return v == kNoValue || !std::isfinite(v); }

// How far a location may lie past the last sample and still be on the
// trace: an instrument stores an event's time rounded to its time unit,
// and the location is held in float, so an event on the very last sample
// can read a hair beyond the trace's length. Half a sample still rounds
// onto that sample.
double Reach(const EventCellInput& in) {
  const double half = in.points > 1 ? 0.5 * in.range / (in.points - 1) : 0.0;
  return in.range + half;
}

}  // namespace

EventCellInput EventCellInputFor(const EventRow* rows, int index, int kind, int endEvent, double range, int points,
                                 const SorRecord* sor) {
  EventCellInput in;
  in.row = rows + index;
  in.index = index;
  in.kind = kind;
  in.endEvent = endEvent;
  in.range = range;
  in.points = points;
  in.factor = g_dUnitFactor;
  // Only a .sor trace's cells read its record.
  if (sor != nullptr && kind == 0) {
    in.storedWavelength = sor->fxd.actualWavelength;
    if (index >= 0 && index < kSorMaxKeyEvents) in.storedAttenuation = sor->key.events[index].attenuation;
  }
  return in;
}


EventCellInput EventCellInputFor(const TraceDisplayData& t, int index, int kind, const SorRecord* sor) {
  return EventCellInputFor(t.m_events, index, kind, t.m_nEndEvent, t.m_dRange, t.m_nPoints, sor);
}

bool EventLocationOnTrace(const EventCellInput& in) {
  // The no-value mark is never a figure. A location off the trace either
  // way (an undefined stored time reads as one far before the start) has
  // no meaningful distances either.
  const float at = in.row->fLocation;
  return !Missing(at) && std::fabs(at) <= Reach(in);
}

bool EventReflectanceShown(const EventRow& r) {
  return r.nType != kEventNonReflective && !Missing(r.fReflectance) && std::fabs(r.fReflectance) >= 1e-6f;
}

bool EventLossShown(const EventRow& r) {
  return r.nType != kEventStart && r.nType != kEventEnd && !Missing(r.fLoss) && std::fabs(r.fLoss) >= 1e-6f;
}

bool EventCumLossShown(const EventRow& r) { return !Missing(r.fCumLoss); }

void EventHeadings(const std::string& unit, std::string h[11]) {
  const std::string len = "[" + unit + "]";
  h[0] = g_uiText[kTextColumnNo];
  h[1] = g_uiText[kTextColumnType];
  h[2] = g_uiText[kTextColumnLocation] + len;
  h[3] = g_uiText[kTextColumnRefl] + "[dB]";
  h[4] = g_uiText[kTextColumnInsLoss] + "[dB]";
  h[5] = g_uiText[kTextColumnAttn] + "[dB/" + unit + "]";
  h[6] = g_uiText[kTextColumnCumLoss] + "[dB]";
  h[7] = g_uiText[kTextColumnDistPrev] + len;
  h[8] = g_uiText[kTextColumnDistEnd] + len;
  h[9] = g_uiText[kTextColumnLossPrev] + "[dB]";
  h[10] = g_uiText[kTextColumnComment];
}

void EventCellTexts(const EventCellInput& in, std::string c[11]) {
  const EventRow& r = *in.row;
  const bool first = in.index == 0;
  const std::string none = "-.---";
  // A row off the trace has no distances, nor has a distance longer than
  // any two places on the trace can be apart (one measured from such a row).
  const bool placed = EventLocationOnTrace(in);
  const double reach = Reach(in);
  const auto apart = [&](float d) { return placed && !Missing(d) && std::fabs(d) <= 2.0 * reach; };
  c[0] = Format("%d", r.nIndex + 1);
  c[1] = EventTypeText(r.nType);
  c[2] = placed ? FormatKmValue(r.fLocation * in.factor) : none;
  c[3] = EventReflectanceShown(r) ? FormatDbValue(r.fReflectance) : none;
  c[4] = EventLossShown(r) ? FormatDbValue(r.fLoss) : none;
  if (first || (in.kind >= 0 && Missing(r.fAttenuation))) {
    c[5] = none;
  } else if (in.kind == 0) {
    const bool hidden = (in.storedWavelength == 1550 && in.storedAttenuation < 0.16) ||
                        (in.storedWavelength == 1330 && in.storedAttenuation < 0.3);
    c[5] = hidden ? none : FormatDbValue(r.fAttenuation / in.factor);
  } else if (in.kind == 1) {
    c[5] = FormatDbValue(r.fAttenuation);
  } else {
    c[5] = "";
  }
  // A first event past the zero point has its cumulative loss; a row at or
  // before it has none, decided when the rows are built.
  c[6] = EventCumLossShown(r) ? FormatDbValue(r.fCumLoss) : none;
  c[7] = (first || !apart(r.fDistPrev)) ? none : FormatKmValue(r.fDistPrev * in.factor);
  c[8] = (in.index == in.endEvent || !apart(r.fDistEnd)) ? none : FormatKmValue(r.fDistEnd * in.factor);
  // A row without a cumulative loss has no loss from the previous one.
  c[9] = (first || Missing(r.fCumLoss) || Missing(r.fLossPrev)) ? none : FormatDbValue(r.fLossPrev);
  c[10] = r.nOrigin == kOriginUserAdded   ? g_uiText[kTextUserAdd]
          : r.nOrigin == kOriginUserMoved ? g_uiText[kTextUserModify]
                                          : "";
}
