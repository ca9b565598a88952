// The marker readouts and fibre summary of a report page, the two-point
// return loss that batch pages compute, the information-panel lines and the
// searches for the event at a marker.

#include <gtest/gtest.h>

#include <cmath>

#include "report_fixture.h"

namespace {

using plat::DrawCall;
using report::ReportTest;
using report::TextCalls;

// Builds an event row with only type, location and reflectance set; every other field is zeroed.
EventRow Row(int type, float km, float reflectance) {
  EventRow r{};
  r.nType = type;
  r.fLocation = km;
  r.fReflectance = reflectance;
  return r;
}

// The result the two-point ORL must give, worked out here in float from
// the coefficient table.
float ExpectedOrl(float wavelength, float a, float b, float sum) {
  // Works the formula out here on its own: the backscatter RB from alpha and the span, a linear
  // term c1 x span + c0 chosen by wavelength band and span limit, then the sum of reflections
  // added as linear power. For example, 1550 nm over more than 27 km leaves both coefficients at 0
  // and lowers RB by 3 dB.
  const float span = b - a;
  float alpha = 0.19f, c0 = 0.0f, c1 = 0.0f;
  bool minus3 = false;
  // Wavelengths match within 1 nm, so 1550.9 counts as 1550 but 1551 falls through to the last
  // branch.
  auto is = [&](float nm) { return std::fabs(wavelength - nm) < 1.0f; };
  if (is(1310.0f)) {
    alpha = 0.3f;
    if (span <= 1.6f) c0 = 0.981f, c1 = -0.1877f;
    else if (span <= 27.0f) c0 = 0.7187f, c1 = -0.0264f;
    else if (span <= 85.0f) c0 = -0.006375f, c1 = 0.000455f;
  } else if (is(1550.0f)) {
    if (span <= 27.0f) c0 = 0.7978f, c1 = -0.008599f;
    else minus3 = true;
  } else if (is(1490.0f)) {
    if (span <= 1.6f) c0 = 1.525f, c1 = -0.9418f;
    else if (span <= 27.0f) c0 = 0.7665f, c1 = -0.01f;
    else if (span <= 85.0f) c0 = 0.00309f, c1 = 0.000241f;
    else minus3 = true;
  } else if (span <= 80.0f) {
    c0 = 0.4022f, c1 = -0.00501f;
  } else {
    minus3 = true;
  }
  // Alpha is 0.3 at 1310 nm and 0.19 everywhere else.
  float rb = -10.0f * std::log10((1.0f - std::exp(-0.46f * alpha * span)) * 0.0005f);
  if (minus3) rb -= 3.0f;
  const float t = (c1 * span + c0) * sum + 1.0f / std::pow(10.0f, rb / 10.0f);
  // When 1 / t is not positive, RB itself is returned instead of a logarithm.
  return 1.0f / t <= 0.0f ? rb : 10.0f * std::log10(1.0f / t);
}

TEST(TwoPointOrl, FollowsTheCoefficientTableAtEverySpanLimit) {
  // A reflective event at 5 km (-30 dB: 0.001 to the sum), a non-reflective
  // one at 10 km that never counts, and the end far away.
  const EventRow rows[] = {Row(kEventStart, 0.0f, -60.0f), Row(kEventReflective, 5.0f, -30.0f),
                           Row(kEventNonReflective, 10.0f, -20.0f), Row(kEventEnd, 200.0f, -14.0f)};
  // The reflective event at -30 dB adds 10^(-30/10) = 0.001; the start at 0 km and the end at 200
  // km lie outside every span tested.
  const float sum = std::pow(10.0f, -3.0f);
  const struct {
    float wavelength;
    float span;
  } cases[] = {{1310, 1.6f}, {1310, 1.7f}, {1310, 27}, {1310, 27.5f}, {1310, 85}, {1310, 86},
               {1550, 27},   {1550, 27.5f}, {1490, 1.6f}, {1490, 27}, {1490, 85}, {1490, 86},
               {1551, 80},   {1551, 81},    {1625, 80},   {1625, 81}, {1550.9f, 27}, {1309.2f, 85}};
  for (const auto& c : cases) {
    // Marker A stands at 4 km and B one span beyond it; CalcTwoPointOrl takes the farther distance
    // before the nearer one.
    const float a = 4.0f, b = a + c.span;
    const float got = COtdrDisplayView::CalcTwoPointOrl(0, rows, 4, c.wavelength, b, a);
    EXPECT_FLOAT_EQ(got, ExpectedOrl(c.wavelength, a, b, sum)) << c.wavelength << " nm, " << c.span << " km";
    // No span limit may give infinity or NaN.
    EXPECT_TRUE(std::isfinite(got));
  }
  // 1551 nm is "any other": at 27.5 km it differs from 1550 nm's 0, 0, RB - 3.
  EXPECT_NE(COtdrDisplayView::CalcTwoPointOrl(0, rows, 4, 1551.0f, 4.0f, 31.5f),
            COtdrDisplayView::CalcTwoPointOrl(0, rows, 4, 1550.0f, 4.0f, 31.5f));
}

TEST(TwoPointOrl, SumAndEndRules) {
  const EventRow rows[] = {Row(kEventStart, 0.0f, -60.0f), Row(kEventReflective, 5.0f, 0.0f),
                           Row(kEventNonReflective, 6.0f, -10.0f), Row(kEventEnd, 20.0f, -14.0f)};
  // Reflectance 0 adds 1; the type-3 row adds nothing.
  EXPECT_FLOAT_EQ(COtdrDisplayView::CalcTwoPointOrl(0, rows, 4, 1310.0f, 4.0f, 7.0f),
                  ExpectedOrl(1310.0f, 4.0f, 7.0f, 1.0f));
  // Rows at the span's ends count (inclusive).
  EXPECT_FLOAT_EQ(COtdrDisplayView::CalcTwoPointOrl(0, rows, 4, 1310.0f, 5.0f, 5.5f),
                  ExpectedOrl(1310.0f, 5.0f, 5.5f, 1.0f));
  // Equal distances, and a nearer marker at or beyond the End row, give 0.
  EXPECT_EQ(COtdrDisplayView::CalcTwoPointOrl(0, rows, 4, 1310.0f, 3.0f, 3.0f), 0.0f) << "equal distances";
  EXPECT_EQ(COtdrDisplayView::CalcTwoPointOrl(0, rows, 4, 1310.0f, 20.0f, 25.0f), 0.0f) << "nearer marker at the end";
  EXPECT_EQ(COtdrDisplayView::CalcTwoPointOrl(0, rows, 4, 1310.0f, 30.0f, 21.0f), 0.0f) << "beyond the end";
  // A nearer marker just before the End row still gives a value.
  EXPECT_NE(COtdrDisplayView::CalcTwoPointOrl(0, rows, 4, 1310.0f, 19.9f, 25.0f), 0.0f);
  // An End row at index 0 does not stop it.
  const EventRow endFirst[] = {Row(kEventEnd, 0.0f, -14.0f)};
  EXPECT_NE(COtdrDisplayView::CalcTwoPointOrl(0, endFirst, 1, 1310.0f, 1.0f, 2.0f), 0.0f);
  // Without any row, and with no rows at all.
  EXPECT_FLOAT_EQ(COtdrDisplayView::CalcTwoPointOrl(0, nullptr, 5, 1550.0f, 1.0f, 2.0f),
                  ExpectedOrl(1550.0f, 1.0f, 2.0f, 0.0f));
}

TEST(TwoPointOrl, SpanTooShortForFloatGivesZeroNotInfinity) {
  const EventRow rows[] = {Row(kEventStart, 0.0f, -60.0f), Row(kEventEnd, 20.0f, -14.0f)};
  for (float wl : {1310.0f, 1550.0f, 1625.0f}) {
    // 3.0000001 cannot be told apart from 3 in float, so the span is zero and the result must be
    // 0.
    const float got = COtdrDisplayView::CalcTwoPointOrl(0, rows, 2, wl, 3.0f, 3.0000001f);
    EXPECT_EQ(got, 0.0f) << wl;
  }
}

class Readouts : public ReportTest {};

TEST_F(Readouts, EventSearches) {
  const EventRow rows[] = {Row(kEventStart, 0.0f, 0.0f), Row(kEventReflective, 3.0f, 0.0f),
                           Row(kEventReflective, 3.0f, 0.0f), Row(kEventEnd, 8.0f, 0.0f)};
  // 1001 samples over 10 km: sample s lies at s / 100 km.
  auto at = [&](int sample, int active = 0) {
    // at() sets the active marker and passes the sample as marker A, with B at 0.
    view->m_nPrintActiveMarker = active;
    return view->FindEventAtPosition2(10.0, rows, 4, 0, 1001, sample, 0);
  };
  EXPECT_EQ(at(900), 4) << "beyond the last event, below the range";
  EXPECT_EQ(at(1000), 0) << "at the range itself";
  EXPECT_EQ(at(290), 2);
  EXPECT_EQ(at(350), 3) << "equal locations: the later row has no gap before it";
  EXPECT_EQ(at(50), 1);
  EXPECT_EQ(at(0), 0) << "row 0 has nothing before it";
  view->m_nPrintActiveMarker = 1;
  // With B active, the search uses B's sample 900 and ignores A.
  EXPECT_EQ(view->FindEventAtPosition2(10.0, rows, 4, 0, 1001, 0, 900), 4) << "marker B when B is active";
  EXPECT_EQ(view->FindEventAtPosition2(10.0, rows, 4, 0, 1, 500, 500), 0) << "one point";
  EXPECT_EQ(view->FindEventAtPosition2(10.0, rows, 0, 0, 1001, 500, 500), 0);
  // Default markers: A at base / 5, B at twice that.
  view->m_nPrintActiveMarker = 0;
  EXPECT_EQ(view->FindEventAtPosition(10.0, rows, 4, 2500, 1001), 3);  // 5 km
  view->m_nPrintActiveMarker = 1;
  EXPECT_EQ(view->FindEventAtPosition(10.0, rows, 4, 2500, 1001), 0);  // 10 km: the range
}

TEST_F(Readouts, InformationPanelLines) {
  const char* texts[7] = {"1.50000 km", "0.300 dB", "0.200 dB/km", "0.190 dB/km", "0.100 dB", "-45.000 dB", "1.234 dB"};
  // Only entries 0, 1, 2, 4 and 6 reach the five lines checked here: A-B, 2pt loss, 2pt
  // attenuation, insertion loss and cumulative loss.
  for (int i = 0; i < 7; ++i) doc->m_strMarkerInfoLines[i] = texts[i];
  // With marker B active, the cumulative-loss line names B.
  doc->m_nActiveMarker = 1;
  view->FormatMarkerInfoLines();
  EXPECT_EQ(view->m_strMarkerLines[0], "Ins. Loss at # 0.100 dB");
  EXPECT_EQ(view->m_strMarkerLines[1], "Cum.Loss to B:  1.234 dB");
  EXPECT_EQ(view->m_strMarkerLines[2], "A-B:  1.50000 km");
  EXPECT_EQ(view->m_strMarkerLines[3], "2pt. Loss:  0.300 dB");
  EXPECT_EQ(view->m_strMarkerLines[4], "2pt. Attenuation:  0.200 dB/km");

  view->m_strPrintLsaAttn = "0.190 dB/km";
  // Fields in order: length 12.5 km, loss 3.25 dB, ORL 0 (printed as _.__), attenuation 0.26
  // dB/km.
  LossSummary loss{12.5f, 3.25f, 0.0f, 0.26f};
  SetLengthUnit("kft");
  view->FormatFiberInfoLines(&loss);
  // For kft the length is multiplied by 3.280839895 and the attenuation divided by it.
  EXPECT_EQ(view->m_strFiberLines[0], plat::Format("Total Length:%.5f kft", 12.5 * 3.280839895));
  EXPECT_EQ(view->m_strFiberLines[1], "Total Loss:3.250 dB");
  EXPECT_EQ(view->m_strFiberLines[2], plat::Format("Total Attn.:%.3f dB/kft", 0.26f / 3.280839895));
  EXPECT_EQ(view->m_strFiberLines[3], "Total ORL:_.__dB");
  EXPECT_EQ(view->m_strFiberLines[4], "LSA Attn.:0.190 dB/km");
  // A zero length blanks the length, loss and attenuation lines, while an ORL of 31.5 is printed
  // to three decimals.
  loss = {0.0f, 3.0f, 31.5f, 0.2f};
  view->FormatFiberInfoLines(&loss);
  EXPECT_EQ(view->m_strFiberLines[0], "Total Length:---.---");
  EXPECT_EQ(view->m_strFiberLines[1], "Total Loss:---.---");
  EXPECT_EQ(view->m_strFiberLines[2], "Total Attn.:-.--- dB/kft");
  EXPECT_EQ(view->m_strFiberLines[3], "Total ORL:31.500 dB");
}

}  // namespace
