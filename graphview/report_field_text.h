#pragma once
// Header texts of a trace record as the report pieces show them.

#include <cstddef>
#include <string>

#include "document/app_globals.h"
#include "document/record_text.h"
#include "platform/numeric.h"

// The first n characters of a UTF-8 text.
inline std::string FirstUtf8Chars(const std::string& text, size_t n) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == n) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

// A record text as shown: its GBK bytes up to the terminator or the end of
// the field, whichever comes first, in UTF-8, at most 100 characters. A
// field without a terminator is never read past its end.
template <size_t N>
std::string RecordFieldText(const char (&field)[N]) {
  return FirstUtf8Chars(FromRecordText(field), 100);
}

namespace plat {
class Dc;
}

// text as it fits in width logical units of dc's font: whole, or cut with
// "..." after it.
std::string FitTextToWidth(plat::Dc* dc, const std::string& text, int width);

// A "label: name" or "label : name" line (the file line) as it fits in
// width: whole, or with the label whole and characters taken out of the
// name's middle, marked by "...". The name keeps more of its end than of
// its start: instruments put the running number and the wavelength last,
// and two files of one series differ only there.
std::string FitFileLineToWidth(plat::Dc* dc, const std::string& line, int width);

// The acquisition range as every page, cell and bitmap prints it: km (the
// prepared trace's summary range, from the record's time field or, without
// one, its distance field) in the user's unit with the unit name after it,
// or "Auto" alone when the trace states no range. format takes the value.
inline std::string RangeValueText(double km, const char* format) {
  if (km == 0.0) return "Auto";
  return plat::Format(format, km * g_dUnitFactor) + g_strUnitName;
}
