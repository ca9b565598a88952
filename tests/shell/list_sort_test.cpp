// The sort types of the extended list view.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <random>

#include "shell/list_sort.h"
#include "support/qt_application.h"

namespace {

TEST(ListSort, TypeTable) {
  struct Case {
    int type;
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {0, "b", "a", 0},
      {1, "10", "9", 1},
      {1, "-5", "3", -1},
      {1, "9223372036854775807", "-9223372036854775808", 1},  // no overflow
      {1, "abc", "0", 0},
      {2, "0.5", "0.2", 0},  // within 1 of each other
      {2, "2.5", "1.2", 1},
      {2, "1e308", "-1e308", 1},
      {2, "nan", "5", -1},  // not a finite number: 0
      {2, "inf", "0", 0},
      {2, "x", "0.9", 0},
      {2, "3.5 dB", "10.2 dB", -1},  // the number a text starts with
      {2, "12.5dB", "10.2 dB", 1},
      {2, "-0.5 km", "0.7", -1},
      {3, "B", "a", -1},
      {3, "a", "a", 0},
      {4, "10", "9", 1},
      {4, "010", "9", -1},  // "010" does not read back as "%ld": text order
      {4, "0", "9", -1},    // zero is never numeric
      {4, "abc", "abd", -1},
      {5, "B", "a", 1},
      {5, "Abc", "aBC", 0},
      {6, "10", "9", 1},
      {6, "B", "a", 1},
      {99, "B", "a", -1},
  };
  for (const auto& c : cases) {
    const int r = CompareSortTexts(c.type, c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << "type " << c.type << ": " << c.a << " / " << c.b;
    const int back = CompareSortTexts(c.type, c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << "antisymmetric";
  }
}

TEST(ListSort, DatesInTheDefaultLocaleWithInvalidFirst) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const QLocale en;
  const std::string d1 = en.toString(QDateTime(QDate(2024, 3, 1), QTime(10, 0)), QLocale::ShortFormat).toStdString();
  const std::string d2 = en.toString(QDateTime(QDate(2024, 3, 2), QTime(9, 0)), QLocale::ShortFormat).toStdString();
  const std::string d3 = en.toString(QDate(2024, 3, 1), QLocale::ShortFormat).toStdString();
  EXPECT_TRUE(ParseSortDate(d1).valid) << d1;
  EXPECT_TRUE(ParseSortDate(d3).valid) << d3;
  EXPECT_LT(CompareSortTexts(7, d1, d2), 0);
  EXPECT_GT(CompareSortTexts(7, d2, d1), 0);
  EXPECT_GT(CompareSortTexts(7, d1, d3), 0);
  EXPECT_EQ(CompareSortTexts(7, d1, d1), 0);
  EXPECT_EQ(CompareSortTexts(7, "junk", "other junk"), 0);
  // An invalid text sorts before the valid date with the same value.
  EXPECT_LT(CompareSortDates({0, false}, {0, true}), 0);
  EXPECT_GT(CompareSortDates({0, true}, {0, false}), 0);
  QLocale::setDefault(saved);
}

// Every type sorts a mixed column into a consistent order: sorting a
// shuffled copy gives a sorted result by the same comparison.
TEST(ListSort, EveryTypeSortsMixedTextsConsistently) {
  std::vector<std::string> texts = {"10", "9", "010", "-3", "0.5", "0.2", "1e308", "abc", "ABC", "", "nan",
                                    "99999999999999999999", "7", "x7", "3/1/24", "2.5"};
  std::mt19937 rng(3);
  for (int type = 0; type <= 8; ++type) {
    for (int round = 0; round < 20; ++round) {
      std::shuffle(texts.begin(), texts.end(), rng);
      auto sorted = texts;
      std::stable_sort(sorted.begin(), sorted.end(),
                       [type](const std::string& a, const std::string& b) { return CompareSortTexts(type, a, b) < 0; });
      EXPECT_EQ(sorted.size(), texts.size());
      if (type == 2) continue;  // "within 1" is no strict order
      EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [type](const std::string& a, const std::string& b) {
        return CompareSortTexts(type, a, b) < 0;
      })) << type;
    }
  }
}

}  // namespace
