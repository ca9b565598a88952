/*
 * Formats decibel values to three decimals and distances to five, each without leading blanks, and
 * maps an event type code to its interface text.
 */
#include "document/value_format.h"

#include "document/event_records.h"
#include "platform/numeric.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

std::string TrimLeadingBlanks(std::string s) {
  // When the string is empty or all blanks, find_first_not_of gives npos and the whole string is
  // erased. For example, FormatDbValue(1.5) gets " 1.500" from "%6.3f" and returns "1.500".
  s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  return s;
}

}  // namespace

std::string FormatDbValue(double v) { return TrimLeadingBlanks(plat::Format("%6.3f", v)); }
std::string FormatKmValue(double v) { return TrimLeadingBlanks(plat::Format("%7.5f", v)); }

const std::string& EventTypeText(int type) {
  switch (type) {
    case kEventStart:
      return g_uiText[kTextEventStart];
    case kEventEnd:
      return g_uiText[kTextEventEnd];
    case kEventReflective:
      return g_uiText[kTextEventRefl];
    // Any type other than start, end or reflective gets the non-reflective text.
    default:
      return g_uiText[kTextEventNonRefl];
  }
}
