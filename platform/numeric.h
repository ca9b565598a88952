#pragma once
// Number conversion and formatting that do not depend on the user's locale
// or on what the processor happens to do with out-of-range values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Truncates toward zero. NaN, +-infinity and values outside the int32 range
// give INT32_MIN, which is what a 32-bit x86 conversion yields, so files we
// write stay deterministic where the arithmetic has no meaningful answer.
// Inline: the graph converts every point of every curve with it.
inline int32_t TruncToInt32(double v) {
  // Exactly the values whose truncation fits; NaN fails both tests.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// printf-style formatting in the C locale (decimal point '.', whatever the
// process locale is).
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Appends "%.<precision>f" of v, the same text the C-locale printf gives,
// without building a string per number (ties, -0.0, infinities and NaN
// included).
void AppendFixed(std::string& out, double v, int precision);

// Parses a whole decimal number in the C locale; blanks around it are
// allowed, anything else makes it fail.
std::optional<double> ParseDouble(std::string_view text);
std::optional<long> ParseLong(std::string_view text);

}  // namespace plat
