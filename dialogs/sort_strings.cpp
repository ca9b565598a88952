/*
 * Compares and sorts strings byte by byte with only A to Z folded to lower case, so "Zeta" follows
 * "alpha" and bytes from 128 up order by their value.
 */
#include "dialogs/sort_strings.h"

#include <algorithm>

namespace {

unsigned char Fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Fold(x) < Fold(y); });
}

}  // namespace

int CompareStringsNoCase(const std::string& a, const std::string& b) {
  // Two strict tests: "Abc" and "aBC" fail both and give 0.
  if (LessNoCase(a, b)) return -1;
  return LessNoCase(b, a) ? 1 : 0;
}

void SortStringArray(std::vector<std::string>& names) { std::stable_sort(names.begin(), names.end(), LessNoCase); }
