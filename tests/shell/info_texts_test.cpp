/*
 * Checks the text each information row and event-table cell gets from plain numbers, along with
 * the ORL model and the field that stores it. Each distance function takes kilometres together
 * with a unit name and a factor, and the expected text is worked out by hand from them. A fixture
 * loads the language strings and selects language 0 before every test, so labels such as "Auto",
 * "Unlimited" and "Refl." are that language's. The Table, Backscatter and Orl helpers build event
 * rows and recompute the total ORL independently of the code under test.
 */
#include "shell/info_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "uitext/ui_text.h"

namespace {

class InfoTexts : public ::testing::Test {
protected:
  // Loads the string tables and then selects language 0, so the expected words below are the ones
  // this language gives.
  InfoTexts() {
    InitLanguageStrings();
    SelectLanguage(0);
  }
};

// Kilofeet per kilometre and miles per kilometre: the display figure is kilometres times the
// factor.
constexpr double kKft = 3.280839895;
constexpr double kMi = 0.62137119;

TEST_F(InfoTexts, ParametersRows) {
  // The acquisition range in km, shown in the display unit; "Auto" alone.
  EXPECT_EQ(ParaRangeText(25.0f, 0, "km", 1.0), " 25.0 km");
  // 25 km times 3.28084 is 82.02, shown as 82.0 kft; 25 times 0.62137 is 15.53, shown as 15.5 mi.
  EXPECT_EQ(ParaRangeText(25.0f, 0, "kft", kKft), " 82.0 kft");
  EXPECT_EQ(ParaRangeText(25.0f, 0, "mi", kMi), " 15.5 mi");
  // A zero range reads "Auto" with no unit, whatever the second argument is.
  EXPECT_EQ(ParaRangeText(0.0f, 0, "km", 1.0), "Auto");
  EXPECT_EQ(ParaRangeText(0.0f, 1, "kft", kKft), "Auto");
  // With 1 as the second argument the figure takes a wider field: 10 km becomes 32.8 kft after
  // four blanks rather than one.
  EXPECT_EQ(ParaRangeText(10.0f, 1, "kft", kKft), "    32.8 kft");
  EXPECT_EQ(ParaAvgTimeText(0), "Unlimited");
  // Seconds are shown as hh:mm:ss up to 7200; one second more shows dashes instead.
  EXPECT_EQ(ParaAvgTimeText(180), "  00:03:00");
  EXPECT_EQ(ParaAvgTimeText(7200), "  02:00:00");
  EXPECT_EQ(ParaAvgTimeText(7201), "   -----");
  EXPECT_EQ(ParaReflThresholdText(-55.5f), "  -55.500 dB");
  EXPECT_EQ(ParaEndThresholdText(3.0f), "   3.000 dB");
  EXPECT_EQ(ParaNonReflThresholdText(0.2f), "  0.200 dB");
  EXPECT_EQ(ParaScatterText(-52.1f), "  -52.1 dB");
  EXPECT_EQ(ParaPulseText(100), "  100 ns");
  EXPECT_EQ(ParaWavelengthText(1550), "  1550 nm");
  EXPECT_EQ(ParaIorText(1.4668f), "  1.46680");
}

TEST_F(InfoTexts, SampleDistanceByUnit) {
  // Short sample spacings switch to a smaller unit: 0.0005 km is 50 cm, and in kft 0.0001 kft is
  // 0.1 ft, or 1.2 in, shown as "1 in".
  struct Case {
    float km;
    const char* unit;
    double factor;
    const char* text;
  } cases[] = {
      {0.0005f, "km", 1.0, "    50 cm"},
      {0.005f, "km", 1.0, "  5.00 m"},
      {0.0001f / static_cast<float>(kKft), "kft", kKft, "     1 in"},
      {0.005f / static_cast<float>(kKft), "kft", kKft, "  5.00 ft"},
      {0.0099f / static_cast<float>(kKft), "kft", kKft, " 9.90 ft"},  // one blank from 0.0099 on
      {0.0005f, "mi", kMi, "    20 in"},
      {0.01f, "mi", kMi, "  10.94 yd"},
  };
  // In miles, 0.0005 km is 0.5 m, or 19.7 in, shown as 20 in; 0.01 km is 10.94 yd.
  for (const Case& c : cases) EXPECT_EQ(ParaSampleDistText(c.km, c.unit, c.factor), c.text) << c.km << c.unit;
}

TEST_F(InfoTexts, TotalFibreRows) {
  // A zero length leaves the length, loss and attenuation rows as dashes.
  EXPECT_EQ(FiberLengthText(0.0f, "km", 1.0), "---.---");
  EXPECT_EQ(FiberLossText(0.0f, 3.0f), "---.---");
  EXPECT_EQ(FiberAttnText(0.0f, 0.2f, "kft", kKft), "  -.--- dB/kft");
  // 10 km times 3.280839895 gives 32.80840 kft, and 0.2 dB/km divided by that factor gives 0.061
  // dB/kft.
  EXPECT_EQ(FiberLengthText(10.0f, "kft", kKft), "32.80840 kft");
  EXPECT_EQ(FiberAttnText(10.0f, 0.2f, "kft", kKft), "  0.061 dB/kft");
  EXPECT_EQ(FiberLossText(10.0f, 2.5f), "  2.500 dB");
  EXPECT_EQ(FiberOrlText(32.0f), "   32.000 dB");
  EXPECT_EQ(FiberEventCountText(6), "  6");
  // The fields run upward from seconds; the text puts the second field value from the top (1)
  // before the third (2), then the year and the time.
  MeasureTime t{5, 4, 3, 2, 1, 2024, 0, 0, 0};
  EXPECT_EQ(FiberDateText(t), "01/02/2024 03:04:05");
}

// A row table with an end row at location km and given reflectances.
struct Table {
  EventRow rows[8] = {};
  int count = 0;
  // Numbers each row by its position and sets only the type, location and reflectance, leaving
  // every other field zero.
  void Add(int type, float km, float refl) {
    rows[count].nIndex = count;
    rows[count].nType = type;
    rows[count].fLocation = km;
    rows[count].fReflectance = refl;
    ++count;
  }
};

// B = -10 log10(0.0005 (1 - e^(-0.46 a L))), minus 3 where the table says.
double Backscatter(double a, double L) { return -10.0 * std::log10(0.0005 * (1.0 - std::exp(-0.46 * a * L))); }
// Adds the length-weighted reflection power (c0 + c1 L) times s to the backscatter power
// 10^(-b/10) and returns the inverse in dB.
double Orl(double c0, double c1, double L, double s, double b) {
  return 10.0 * std::log10(1.0 / ((c0 + c1 * L) * s + std::pow(10.0, -b / 10.0)));
}

TEST_F(InfoTexts, TotalOrlAgainstHandWorkedValues) {
  // 10^(-40/10) = 1e-4.
  const double s40 = 1e-4;  // one reflection of -40 dB
  struct Case {
    float wavelength;
    float L;
    double expected;
  } cases[] = {
      {1310, 1.6f, Orl(0.981, -0.1877, 1.6, s40, Backscatter(0.3, 1.6))},
      {1310, 1.7f, Orl(0.7187, -0.0264, 1.7, s40, Backscatter(0.3, 1.7))},
      {1310, 27.0f, Orl(0.7187, -0.0264, 27.0, s40, Backscatter(0.3, 27.0))},
      {1310, 27.5f, Orl(-0.006375, 0.000455, 27.5, s40, Backscatter(0.3, 27.5))},
      {1310, 85.0f, Orl(-0.006375, 0.000455, 85.0, s40, Backscatter(0.3, 85.0))},
      {1310, 90.0f, Backscatter(0.3, 90.0)},  // nothing subtracted at 1310
      {1550.5f, 27.0f, Orl(0.7978, -0.008599, 27.0, s40, Backscatter(0.19, 27.0))},
      {1550, 28.0f, Backscatter(0.19, 28.0) - 3.0},
      {1490, 1.6f, Orl(1.525, -0.9418, 1.6, s40, Backscatter(0.19, 1.6))},
      {1490, 20.0f, Orl(0.7665, -0.01, 20.0, s40, Backscatter(0.19, 20.0))},
      {1490, 85.0f, Orl(0.00309, 0.000241, 85.0, s40, Backscatter(0.19, 85.0))},
      {1490, 86.0f, Backscatter(0.19, 86.0) - 3.0},
      {1625, 80.0f, Orl(0.4022, -0.00501, 80.0, s40, Backscatter(0.19, 80.0))},
      {1625, 81.0f, Backscatter(0.19, 81.0) - 3.0},
  };
  // The cases sit on either side of each length band. At 1310 nm the coefficients change between
  // 1.6 and 1.7 km and between 27 and 27.5 km. Past the last band the figure is the backscatter
  // alone, less 3 dB except at 1310 nm. 1550.5 nm takes the 1550 coefficients.
  for (const Case& c : cases) {
    Table t;
    t.Add(kEventStart, 0.0f, -40.0f);  // start rows count
    t.Add(kEventNonReflective, c.L / 2, -30.0f);  // non-reflective rows never count
    t.Add(kEventEnd, c.L, -5.0f);  // 6 < |R| < 70 only
    // Allows 2e-3 dB for float rounding against the double reference.
    EXPECT_NEAR(TotalOrl(t.rows, t.count, c.wavelength), c.expected, 2e-3) << c.wavelength << " " << c.L;
  }
}

TEST_F(InfoTexts, TotalOrlReflectionWindowAndEnds) {
  Table t;
  t.Add(kEventStart, 0.0f, 0.0f);
  t.Add(kEventReflective, 1.0f, -6.0f);    // not counted: the window is open
  t.Add(kEventReflective, 2.0f, -6.01f);   // counted
  t.Add(kEventReflective, 3.0f, -69.99f);  // counted
  t.Add(kEventReflective, 4.0f, -70.0f);   // not counted
  t.Add(kEventEnd, 10.0f, 0.0f);
  t.Add(kEventReflective, 12.0f, -20.0f);  // behind the end
  // Only the -6.01 and -69.99 dB rows enter: 10^(-0.601) + 10^(-6.999).
  const double s = std::pow(10.0, -0.601) + std::pow(10.0, -6.999);
  EXPECT_NEAR(TotalOrl(t.rows, t.count, 1550), Orl(0.7978, -0.008599, 10, s, Backscatter(0.19, 10)), 2e-3);
  // No end row, or the end in row 0: 0.
  Table none;
  none.Add(kEventStart, 0.0f, 0.0f);
  none.Add(kEventReflective, 1.0f, -40.0f);
  // With no end row the figure is 0, not a backscatter-only value.
  EXPECT_EQ(TotalOrl(none.rows, none.count, 1550), 0.0f);
  Table first;
  first.Add(kEventEnd, 0.0f, -40.0f);
  EXPECT_EQ(TotalOrl(first.rows, first.count, 1550), 0.0f);
  EXPECT_EQ(TotalOrl(none.rows, 0, 1550), 0.0f);
}

TEST_F(InfoTexts, OrlFieldIsClampedNotWrapped) {
  // 1 m at 1550 nm without reflections: B = 73.595 dB, above the field's
  // 65.535; its low 16 bits would read 8.059.
  EXPECT_NEAR(OrlModel(0.0f, 0.001f, 1550), 73.595, 1e-3);
  // The field holds thousandths of a dB and saturates at 65535, so 32.5 dB becomes 32500.
  EXPECT_EQ(OrlFieldValue(73.595f), 65535);
  EXPECT_EQ(OrlFieldValue(32.5f), 32500);
  // Negative, infinite and NaN figures all store 0.
  EXPECT_EQ(OrlFieldValue(-1.0f), 0);
  EXPECT_EQ(OrlFieldValue(INFINITY), 0);
  EXPECT_EQ(OrlFieldValue(NAN), 0);
  // A zero length makes the backscatter term log10(0), so the model's figure is not finite.
  EXPECT_FALSE(std::isfinite(OrlModel(0.0f, 0.0f, 1550)));
}

TEST_F(InfoTexts, MarkerDistanceTexts) {
  struct Case {
    double km;
    const char* unit;
    double factor;
    const char* text;
    MileChoice choice;
  } cases[] = {
      {0.0005, "km", 1.0, "    50.0 cm", MileChoice::Mile},
      {0.1005, "km", 1.0, "  100.50 m", MileChoice::Mile},
      {1.2, "km", 1.0, " 1.20000 km", MileChoice::Mile},
      {0.0005 / kKft, "kft", kKft, "     6.0 in", MileChoice::Mile},
      {0.0115 / kKft, "kft", kKft, "   11.50 ft", MileChoice::Mile},
      {0.2 / kMi, "mi", kMi, " 0.20000 mi", MileChoice::Mile},
      {0.05 / kMi, "mi", kMi, "   88.00 yd", MileChoice::Yard},
      {0.0005 / kMi, "mi", kMi, "    31.7 in", MileChoice::Inch},
      {0.0, "km", 1.0, " 0.00000 km", MileChoice::Yard},  // below 0.00001 km: no choice made
  };
  for (const Case& c : cases) {
    // The choice is passed in and out; for mile cases expecting Mile it starts as Inch, which
    // shows the function overwrites it.
    MileChoice choice = MileChoice::Yard;
    if (c.choice == MileChoice::Mile && std::string(c.unit) == "mi") choice = MileChoice::Inch;
    EXPECT_EQ(MarkerDistText(c.km, c.unit, c.factor, choice), c.text) << c.km << c.unit;
    // At 0 km the choice keeps its starting Yard.
    if (std::string(c.unit) == "mi" || c.km == 0.0) {
      EXPECT_EQ(choice, c.choice) << c.km;
    }
  }
  // The LSA row in mi follows the last choice.
  EXPECT_EQ(MarkerLsaAttnText(0.2, "mi", kMi, MileChoice::Mile), "  0.322 dB/mi");
  // 0.2 divided by 0.62137 gives 0.322 dB/mi; with Yard as the last choice the same input gives
  // 0.566.
  EXPECT_EQ(MarkerLsaAttnText(0.2, "mi", kMi, MileChoice::Yard), "  0.566 dB/mi");
  EXPECT_EQ(MarkerInsLossText(32.0), " 32.000 dB");
  // Insertion losses above 32 dB show dashes.
  EXPECT_EQ(MarkerInsLossText(32.001), "  -.--- dB");
  // The reflectance is passed as a positive figure and shown negated; 1e10 stands for no value.
  EXPECT_EQ(MarkerReflText(45.0), "-45.000 dB");
  EXPECT_EQ(MarkerReflText(1e10), "  --.--- dB");
  EXPECT_EQ(MarkerCumLossText(1e10), "  --.--- dB");
  EXPECT_EQ(MarkerCumLossText(1.5), "  1.500 dB");
}

TEST_F(InfoTexts, EventCellsAndHeadingsByUnit) {
  EventRow r{};
  r.nIndex = 2;
  r.nType = kEventReflective;
  r.nOrigin = kOriginUserMoved;
  r.fLocation = 1.5f;
  r.fReflectance = -45.25f;
  r.fLoss = 0.5f;
  r.fAttenuation = 0.2f;
  r.fCumLoss = 1.25f;
  r.fDistPrev = 0.5f;
  r.fDistEnd = 3.0f;
  r.fLossPrev = 0.1f;
  struct Case {
    const char* unit;
    double factor;
    const char* location;
    const char* attn;
    const char* locHeading;
  } cases[] = {
      {"km", 1.0, "1.50000", "0.200", "Location[km]"},
      {"kft", kKft, "4.92126", "0.061", "Location[kft]"},
      {"mi", kMi, "0.93206", "0.322", "Location[mi]"},
  };
  for (const Case& c : cases) {
    // The location and attenuation cells follow the factor: 1.5 km gives 4.92126 kft or 0.93206
    // mi, and 0.2 dB/km gives 0.061 dB/kft.
    EventCellInput in{&r, 2, 0, 5, 10.0, 15500, 200, c.factor};
    std::string cells[11], h[11];
    EventCellTexts(in, cells);
    EventHeadings(c.unit, h);
    // The number cell is the row index plus one.
    EXPECT_EQ(cells[0], "3");
    EXPECT_EQ(cells[1], "Refl.");
    EXPECT_EQ(cells[2], c.location) << c.unit;
    EXPECT_EQ(cells[3], "-45.250");
    EXPECT_EQ(cells[4], "0.500");
    EXPECT_EQ(cells[5], c.attn) << c.unit;
    EXPECT_EQ(cells[6], "1.250");
    EXPECT_EQ(cells[9], "0.100");
    EXPECT_EQ(cells[10], "User modify");
    EXPECT_EQ(h[2], c.locHeading);
    EXPECT_EQ(h[5], std::string("Attn.[dB/") + c.unit + "]");
    EXPECT_EQ(h[0], "No.");
    EXPECT_EQ(h[7], std::string("Dist.Prev.[") + c.unit + "]");
    EXPECT_EQ(h[8], std::string("Dist.End[") + c.unit + "]");
    EXPECT_EQ(h[9], "Loss Prev.[dB]");
    EXPECT_EQ(h[10], "Comment");
  }
  // The placeholders: row 0, the end row, beyond the trace, no value.
  EventRow s{};
  s.nType = kEventStart;
  s.fLocation = 11.0f;
  s.fCumLoss = kNoValue;
  EventCellInput in{&s, 0, 0, 0, 10.0, 15500, 0, 1.0};
  std::string cells[11];
  EventCellTexts(in, cells);
  // Every figure column from location to loss from the previous row shows "-.---" for this row.
  for (int c : {2, 3, 4, 5, 6, 7, 8, 9}) EXPECT_EQ(cells[c], "-.---") << c;
  EXPECT_EQ(cells[1], "Start");
  EXPECT_EQ(cells[10], "");
  // The 1550 rule compares the stored integers: 1550 (whole nm) hides an
  // attenuation of 0 or less.
  r.nType = kEventNonReflective;
  EventCellInput w{&r, 2, 0, 5, 10.0, 1550, 0, 1.0};
  EventCellTexts(w, cells);
  EXPECT_EQ(cells[5], "-.---");
  // A non-reflective row hides its reflectance as well.
  EXPECT_EQ(cells[3], "-.---");
  EXPECT_EQ(cells[1], "NonRefl.");
}

}  // namespace
