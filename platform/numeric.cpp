/*
 * Converts numbers to and from text in the C locale whatever the process locale is. Format
 * switches the calling thread's locale around two vsnprintf passes. ParseDouble uses strtod_l with
 * a shared C locale object. AppendFixed prefers std::to_chars and falls back to Format.
 */
#include "platform/numeric.h"

#include <charconv>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace plat {

namespace {
locale_t CLocale() {
  // Created on first use and shared by every later call.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Switches the calling thread to the C locale for one call.
class ScopedCLocale {
public:
  ScopedCLocale() : old_(uselocale(CLocale())) {}
  ~ScopedCLocale() { uselocale(old_); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
  locale_t old_;
};

// Only spaces and tabs count as blanks.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}
}  // namespace

std::string Format(const char* fmt, ...) {
  ScopedCLocale c;
  va_list ap;
  va_start(ap, fmt);
  va_list ap2;
  va_copy(ap2, ap);
  // This first pass only measures and consumes ap, hence the copy for the second pass.
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string out;
  // A negative result or zero length leaves the string empty.
  if (n > 0) {
    // One extra byte for the terminator vsnprintf writes, trimmed off afterwards.
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, ap2);
    out.resize(static_cast<size_t>(n));
  }
  va_end(ap2);
  return out;
}

std::optional<double> ParseDouble(std::string_view text) {
  std::string s(Trim(text));
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  double v = strtod_l(s.c_str(), &end, CLocale());
  // Leftover text or an out-of-range value rejects the whole input: "1.5x" gives nothing.
  if (end != s.c_str() + s.size() || errno == ERANGE) return std::nullopt;
  return v;
}

std::optional<long> ParseLong(std::string_view text) {
  std::string s(Trim(text));
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  if (end != s.c_str() + s.size() || errno == ERANGE) return std::nullopt;
  return v;
}

void AppendFixed(std::string& out, double v, int precision) {
  if (!std::isfinite(v)) {
    // printf's spelling; to_chars would agree, but the sign of NaN is
    // printf's too.
    out += Format("%.*f", precision, v);
    return;
  }
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
  // Falls back to printf when the text does not fit buf.
  if (r.ec != std::errc()) {
    out += Format("%.*f", precision, v);
    return;
  }
  out.append(buf, r.ptr);
}

}  // namespace plat
