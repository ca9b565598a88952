#include "document/value_format.h"

#include "platform/numeric.h"

namespace {

std::string TrimLeadingBlanks(std::string s) {
  s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  return s;
}

}  // namespace

std::string FormatDbValue(double v) { return TrimLeadingBlanks(plat::Format("%6.3f", v)); }
std::string FormatKmValue(double v) { return TrimLeadingBlanks(plat::Format("%7.5f", v)); }
