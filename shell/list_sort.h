#pragma once
// How the extended list view compares two cell texts of a column, by the
// column's sort type. Every type gives a consistent order (a sort never
// runs past its rows), and numbers are read in the C locale.

#include <string>

// A date-time cell read with the user's locale: days since 1970 and
// whether the text read as a date at all. Two values are equal only when
// both the days and the validity are.
struct SortDateValue {
  double days = 0;
  bool valid = false;
};

enum : int {
  kSortNone = 0,
  kSortInteger = 1,
  kSortFloat = 2,
  kSortText = 3,
  kSortNumberOrText = 4,
  kSortTextNoCase = 5,
  kSortNumberOrTextNoCase = 6,
  kSortDateTime = 7,
};

// Negative, 0 or positive.
int CompareSortTexts(int type, const std::string& a, const std::string& b);
// The default locale's short and long date-time formats, then its date
// formats.
SortDateValue ParseSortDate(const std::string& text);
int CompareSortDates(const SortDateValue& a, const SortDateValue& b);
// The case-insensitive comparison of sorts and type-ahead: the one of the
// folder listings (ASCII letters fold, other bytes compare as they are).
int CompareNoCase(const std::string& a, const std::string& b);
