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
  c[0] = Format("%d", r.nIndex + 1);
  c[1] = EventTypeText(r.nType);
  c[2] = r.fLocation > in.range ? none : FormatKmValue(r.fLocation * in.factor);
  c[3] = (r.nType == kEventNonReflective || std::fabs(r.fReflectance) < 1e-6f) ? none : FormatDbValue(r.fReflectance);
  c[4] = (r.nType == kEventStart || r.nType == kEventEnd || std::fabs(r.fLoss) < 1e-6f) ? none : FormatDbValue(r.fLoss);
  if (first) {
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
  c[6] = (first || r.fCumLoss == kNoValue) ? none : FormatDbValue(r.fCumLoss);
  c[7] = first ? none : FormatKmValue(r.fDistPrev * in.factor);
  c[8] = in.index == in.endEvent ? none : FormatKmValue(r.fDistEnd * in.factor);
  c[9] = first ? none : FormatDbValue(r.fLossPrev);
  c[10] = r.nOrigin == kOriginUserAdded ? g_uiText[3] : r.nOrigin == kOriginUserMoved ? g_uiText[2] : "";
}
