#include "document/event_cell_text.h"

#include <cmath>

#include "document/value_format.h"
#include "platform/numeric.h"
#include "uitext/ui_text.h"

using plat::Format;

void EventHeadings(const std::string& unit, std::string h[11]) {
  const std::string len = "[" + unit + "]";
  h[0] = g_uiText[73];
  h[1] = g_uiText[74];
  h[2] = g_uiText[75] + len;
  h[3] = g_uiText[76] + "[dB]";
  h[4] = g_uiText[77] + "[dB]";
  h[5] = g_uiText[78] + "[dB/" + unit + "]";
  h[6] = g_uiText[79] + "[dB]";
  h[7] = g_uiText[37] + len;
  h[8] = g_uiText[36] + len;
  h[9] = g_uiText[230] + "[dB]";
  h[10] = g_uiText[72];
}

void EventCellTexts(const EventCellInput& in, std::string c[11]) {
  const EventRow& r = *in.row;
  const bool first = in.index == 0;
  const std::string none = "-.---";
  // The no-value mark is never a figure. A location off the trace either
  // way (an undefined stored time reads as one far before the start) has
  // no meaningful distances either, nor has a distance longer than any two
  // places on the trace can be apart (one measured from such a row).
  const auto missing = [](float v) { return v == kNoValue || !std::isfinite(v); };
  const bool placed = !missing(r.fLocation) && r.fLocation <= in.range && r.fLocation >= -in.range;
  const auto apart = [&](float d) { return placed && !missing(d) && std::fabs(d) <= 2.0 * in.range; };
  c[0] = Format("%d", r.nIndex + 1);
  c[1] = EventTypeText(r.nType);
  c[2] = placed ? FormatKmValue(r.fLocation * in.factor) : none;
  c[3] = (r.nType == kEventNonReflective || missing(r.fReflectance) || std::fabs(r.fReflectance) < 1e-6f)
             ? none
             : FormatDbValue(r.fReflectance);
  c[4] = (r.nType == kEventStart || r.nType == kEventEnd || missing(r.fLoss) || std::fabs(r.fLoss) < 1e-6f)
             ? none
             : FormatDbValue(r.fLoss);
  if (first || (in.kind >= 0 && missing(r.fAttenuation))) {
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
  c[6] = (first || missing(r.fCumLoss)) ? none : FormatDbValue(r.fCumLoss);
  c[7] = (first || !apart(r.fDistPrev)) ? none : FormatKmValue(r.fDistPrev * in.factor);
  c[8] = (in.index == in.endEvent || !apart(r.fDistEnd)) ? none : FormatKmValue(r.fDistEnd * in.factor);
  // A row without a cumulative loss has no loss from the previous one.
  c[9] = (first || missing(r.fCumLoss) || missing(r.fLossPrev)) ? none : FormatDbValue(r.fLossPrev);
  c[10] = r.nOrigin == kOriginUserAdded ? g_uiText[3] : r.nOrigin == kOriginUserMoved ? g_uiText[2] : "";
}
