// The sample report page and the report pieces that no page calls.

#include <gtest/gtest.h>

#include <QPrinter>

#include <cmath>
#include <cstring>
#include <fstream>

#include "report_fixture.h"
#include "support/scripted_boxes.h"
#include "support/sor_builder.h"
#include "support/trc_builder.h"
#include "uitext/ui_text_ids.h"

namespace {

using report::ReportTest;
using report::TextCalls;

// Collects the text of each TextOut call in the order the recording page received them, so that
// order checks can run over the strings drawn on the page.
std::vector<std::string> Texts(const plat::RecordingDc& dc) {
  std::vector<std::string> out;
  for (const plat::DrawCall& c : dc.CallsOf(plat::DrawCall::Op::TextOut)) out.push_back(c.text);
  return out;
}

// Whether `want` appear in this order among the texts.
// The first of want that is missing from that order, empty when none is.
std::string MissingInOrder(const std::vector<std::string>& texts, const std::vector<std::string>& want) {
  // Walks the texts once and advances `at` only when a text matches the next wanted string, so
  // other texts may sit between wanted ones but the order must hold. For example, texts {a, x, b}
  // with want {a, b} ends with at 2 and returns empty, while want {b, a} matches only b and
  // returns "a". A repeated wanted string needs two matching texts.
  size_t at = 0;
  for (const std::string& t : texts)
    if (at < want.size() && t == want[at]) ++at;
  return at == want.size() ? std::string() : want[at];
}

class SamplePage : public ReportTest {};

TEST_F(SamplePage, TextsInOrderTitleCentredAndColumns) {
  SorRecord sor{};
  // The strncpy count is one byte short of the field, so the zeroed last byte of the
  // value-initialised record keeps the field terminated.
  std::strncpy(sor.gen.CableID, "\xB9\xE2\xC0\xC2-7", sizeof sor.gen.CableID - 1);  // GBK
  std::strncpy(sor.gen.operatorName, "Kim", sizeof sor.gen.operatorName - 1);
  auto dc = RecordingPage();
  // The path uses backslashes, and only "link7.sor" is expected after the FileName label, so the
  // name after the last backslash is printed.
  view->PrintSamplePage(dc.get(), &info, &sor, "C:\\traces\\link7.sor");
  const auto texts = Texts(*dc);
  // The wanted texts run from the title through the header fields to the event table headings and
  // one row value; any other drawn text may sit between them.
  EXPECT_EQ(MissingInOrder(texts, {"OTDR测量结果", "Location:", "Print Date:", "Operator: Kim", "Test  Type:",
                              "Cable ID :光缆-7", "60.00 dB", "FileName :  link7.sor", "Wavelength : ",
                              "245.6     km", "A-B : ", "16.3531km", "Total Length  :", "EventTable", "No.",
                              "Location[km]", "Start", "End", "2.691"}),
            "");
  const auto title = TextCalls(*dc, "OTDR测量结果");
  ASSERT_EQ(title.size(), 1u);
  // The title is centred by its own font's width.
  dc->SelectFont(title[0].font);
  const int w = dc->GetTextExtent("OTDR测量结果").cx;
  EXPECT_NEAR(title[0].pts[0].x + w / 2, 779 / 2, 8);
  // The column starts are fixed x positions: labels at 80 and 365, the table's No. at 100, and
  // values at 152 and 432.
  EXPECT_EQ(TextCalls(*dc, "Location:")[0].pts[0].x, 80);
  EXPECT_EQ(TextCalls(*dc, "Print Date:")[0].pts[0].x, 365);
  EXPECT_EQ(TextCalls(*dc, "No.")[0].pts[0].x, 100);
  EXPECT_EQ(TextCalls(*dc, "Cable ID :光缆-7")[0].pts[0].x, 152);
  EXPECT_EQ(TextCalls(*dc, "Term.Location :")[0].pts[0].x, 432);
  // The operator's rule starts after its label; the value sits on it.
  const auto op = TextCalls(*dc, "Operator: Kim");
  ASSERT_EQ(op.size(), 1u);
  plat::LogFont text;
  // The label is measured in the 12-size report font, so its width matches the text the panel
  // drew.
  COtdrDisplayView::CreateReportFont(&text, 12, 0, false);
  dc->SelectFont(text);
  bool ruleAfterLabel = false;
  // Looks for a two-point LineTo that starts exactly where "Operator:" ends, at x 80 plus its
  // width, and that spans 180 units.
  for (const plat::DrawCall& c : dc->CallsOf(plat::DrawCall::Op::LineTo))
    ruleAfterLabel |= c.pts.size() == 2 && c.pts[0].x == 80 + dc->GetTextExtent("Operator:").cx &&
                      c.pts[1].x - c.pts[0].x == 180;
  EXPECT_TRUE(ruleAfterLabel);
}

TEST_F(SamplePage, EveryLengthValueCarriesTheUsersUnit) {
  // The unit is set before drawing and set back to km at the end, so that later tests see
  // kilometres again.
  SetLengthUnit("kft");
  SorRecord sor{};
  auto dc = RecordingPage();
  // A path with forward slashes and a space in a directory name still prints only "b.sor".
  view->PrintSamplePage(dc.get(), &info, &sor, "/data/run 7/b.sor");
  const auto texts = Texts(*dc);
  EXPECT_EQ(MissingInOrder(texts, {"FileName :  b.sor", "245.6     kft", "16.3531kft", "14.570 dB", "0.891 dB/kft",
                                   "1.153 dB/kft", "0.291 dB", "245.68kft", "0.2960 dB", "45.068 dB/kft",
                                   "Location[kft]", "dB/kft", "8.008"}),
            "");
  // No drawn text may contain "km", which catches any value or heading left in the default unit.
  for (const std::string& t : texts) EXPECT_EQ(t.find("km"), std::string::npos) << t;
  SetLengthUnit("km");
}

class SpareReportPieces : public ReportTest {};

TEST_F(SpareReportPieces, TotalOrlCases) {
  // Builds an event row with only its type, location and reflectance set; every other field stays
  // zero.
  auto row = [](int type, float loc, float refl) {
    EventRow e{};
    e.nType = type;
    e.fLocation = loc;
    e.fReflectance = refl;
    return e;
  };
  // The expected value in single precision, by the shared formula.
  auto expect = [](float sum, float span, float alpha, float c0, float c1, bool minus3) {
    float rb = -10.0f * std::log10((1.0f - std::exp(-0.46f * alpha * span)) * 0.0005f);
    if (minus3) rb -= 3.0f;
    const float t = (c1 * span + c0) * sum + 1.0f / std::pow(10.0f, rb / 10.0f);
    const float r = 1.0f / t <= 0.0f ? rb : 10.0f * std::log10(1.0f / t);
    return std::isfinite(r) ? r : 0.0f;
  };
  // Rows up to the End row count when not non-reflective and strictly
  // between 6 and 70 dB: -40, -45 and -30 here (-6 and -70 do not).
  const float s = std::pow(10.0f, -4.0f) + std::pow(10.0f, -4.5f) + std::pow(10.0f, -3.0f);
  // The End row, type 1, sits at `end`. The row at twice `end` comes after it and must not count.
  // The type-3 row is excluded as non-reflective, and the rows at -6, -70 and -80 fall outside the
  // range.
  auto rowsTo = [&](float end) {
    return std::vector<EventRow>{row(0, 0, -40), row(2, end * 0.2f, -45), row(3, end * 0.3f, -50),
                                 row(2, end * 0.4f, -6),  row(2, end * 0.5f, -70), row(2, end * 0.6f, -80),
                                 row(1, end, -30),        row(2, end * 2, -20)};
  };
  // Each case pins the coefficients c0 and c1 and the alpha the code should choose for a
  // wavelength and span, and whether 3 dB comes off rb. Cases with zero coefficients leave only
  // rb's term in t.
  struct Case {
    float wavelength, span, alpha, c0, c1;
    bool minus3;
  } cases[] = {
      {1310, 1.0f, 0.3f, 0.981f, -0.1877f, false},      {1310, 12.0f, 0.3f, 0.7187f, -0.0264f, false},
      {1310, 50.0f, 0.3f, -0.006375f, 0.000455f, false}, {1310, 90.0f, 0.3f, 0.0f, 0.0f, false},
      {1550, 27.0f, 0.19f, 0.7978f, -0.008599f, false},  {1550, 28.0f, 0.19f, 0.0f, 0.0f, true},
      {1490, 1.0f, 0.19f, 1.525f, -0.9418f, false},      {1490, 50.0f, 0.19f, 0.00309f, 0.000241f, false},
      {1490, 90.0f, 0.19f, 0.0f, 0.0f, true},            {1551, 12.0f, 0.19f, 0.4022f, -0.00501f, false},
      {1625, 81.0f, 0.19f, 0.0f, 0.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wavelength << " nm, " << c.span << " km");
    const std::vector<EventRow> rows = rowsTo(c.span);
    EXPECT_FLOAT_EQ(view->CalcTotalOrl(rows.data(), static_cast<int>(rows.size()), c.wavelength),
                    expect(s, c.span, c.alpha, c.c0, c.c1, c.minus3));
  }
  const std::vector<EventRow> rows = rowsTo(12.0f);
  // Passing a count of 6 cuts the list just before the End row at index 6, so no End row is seen
  // and the result is 0.
  EXPECT_EQ(view->CalcTotalOrl(rows.data(), 6, 1310), 0.0f) << "no End row";
  const EventRow endFirst[] = {row(1, 3, -30)};
  EXPECT_EQ(view->CalcTotalOrl(endFirst, 1, 1310), 0.0f) << "End row at index 0";
  // A span too short for the float sum has no finite result: 0.
  const EventRow tiny[] = {row(0, 0, -80), row(1, 1e-12f, -80)};
  EXPECT_EQ(view->CalcTotalOrl(tiny, 2, 1310), 0.0f);
}

TEST_F(SpareReportPieces, MarkerOrlFromTheDocumentKeepsItsOwnCoefficients) {
  AddTrace("/t/a.sor", 0);
  auto expect = [](float sum, float span, float alpha, float c0, float c1) {
    const float rb = -10.0f * std::log10((1.0f - std::exp(-0.46f * alpha * span)) * 0.0005f);
    const float t = (c1 * span + c0) * sum + 1.0f / std::pow(10.0f, rb / 10.0f);
    const float r = 1.0f / t <= 0.0f ? rb : 10.0f * std::log10(1.0f / t);
    return std::isfinite(r) ? r : 0.0f;
  };
  const int n = doc->m_nPoints;
  ASSERT_GT(n, 100);
  auto dist = [&](int i) {
    // Converts a sample index to a distance through the document's own records and range, as the
    // markers' positions are measured.
    return COtdrDoc::GetDistance_Position(i, 0, doc->m_sorRecord, doc->m_trcRecord, doc->m_dRange);
  };
  auto row = [](int type, float loc, float refl) {
    EventRow e{};
    e.nType = type;
    e.fLocation = loc;
    e.fReflectance = refl;
    return e;
  };
  // The markers sit at a tenth and at half of the points. The span is the distance between them,
  // and `inside` lies midway.
  const int a = n / 10, b = n / 2;
  const float da = dist(a), db = dist(b), span = db - da;
  const float inside = (da + db) / 2;
  // Only the type-2 row at -40 counts. The row at 0 lies before the nearer marker, and the type-3
  // row is excluded.
  const float s = std::pow(10.0f, -4.0f);
  struct Case {
    const char* name;
    float wavelength;
    double factor;
    bool withEnd;
    float c0, c1, alpha;
  } cases[] = {
      {"1550 whatever the span", 1550, 1.0, true, 0.7978f, -0.008599f, 0.19f},
      {"1490", 1490, 1.0, true, 0.7665f, -0.01f, 0.19f},
      {"other", 1625, 1.0, true, 0.4022f, -0.00501f, 0.19f},
      {"no End row: the test is skipped", 1550, 1.0, false, 0.7978f, -0.008599f, 0.19f},
  };
  // Marker A is placed beyond marker B, so the span must come out the same whichever marker is
  // nearer.
  doc->m_nMarkerA = b;  // either order
  doc->m_nMarkerB = a;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_dUnitFactor = c.factor;
    std::vector<EventRow> rows = {row(0, 0, -60), row(2, inside, -40), row(3, inside, -20)};
    // The last case leaves out the End row yet expects the same value as the first case.
    if (c.withEnd) rows.push_back(row(1, static_cast<float>(doc->m_dRange), -30));
    EXPECT_FLOAT_EQ(view->CalcTotalOrl2(doc.get(), rows.data(), static_cast<int>(rows.size()), c.wavelength),
                    expect(s, span, c.alpha, c.c0, c.c1));
  }
  // 1310: the span limits are in the display unit.
  const std::vector<EventRow> rows = {row(2, inside, -40), row(1, static_cast<float>(doc->m_dRange), -30)};
  // Picks the 1310 coefficient pair (c0, c1) by comparing the span with three limits in turn.
  auto pair1310 = [&](float limit1, float limit2, float limit3) {
    if (span <= limit1) return std::pair{0.6585f, -0.008497f};
    if (span <= limit2) return std::pair{0.7187f, -0.0264f};
    if (span <= limit3) return std::pair{0.000455f, -0.006375f};
    return std::pair{0.08925f, -0.00067f};
  };
  for (double factor : {1.0, 3.280839895, 0.62137119}) {
    SCOPED_TRACE(factor);
    g_dUnitFactor = factor;
    const float f = static_cast<float>(factor);
    // The limits 1.6, 27 and 85 scale with the unit factor while the span stays as measured, so a
    // different band can be chosen for each factor.
    const auto [c0, c1] = pair1310(1.6f * f, 27.0f * f, 85.0f * f);
    EXPECT_FLOAT_EQ(view->CalcTotalOrl2(doc.get(), rows.data(), 2, 1310), expect(s, span, 0.3f, c0, c1));
  }
  // Puts the global factor back to 1 so that later checks and tests use kilometres.
  g_dUnitFactor = 1.0;
  // Equal markers, and a nearer marker at or beyond the End row: 0.
  doc->m_nMarkerB = b;
  EXPECT_EQ(view->CalcTotalOrl2(doc.get(), rows.data(), 2, 1310), 0.0f);
  doc->m_nMarkerA = a;
  const std::vector<EventRow> early = {row(2, inside, -40), row(1, da, -30)};
  // The End row sits at da, the nearer marker's distance, so the result is 0.
  EXPECT_EQ(view->CalcTotalOrl2(doc.get(), early.data(), 2, 1310), 0.0f);
}

TEST_F(SpareReportPieces, ScaleFrameTicks) {
  // The client area is 400 by 300, so the labels' expected y is 300 - 25 + 10 = 285.
  view->m_rcClient = plat::Rect{0, 0, 400, 300};
  struct Case {
    double range;
    int ticks;  // labels drawn on the distance axis
    const char* unit;
  } cases[] = {{0, 0, nullptr}, {0.3, 0, nullptr}, {4, 9, "m"}, {8, 9, "km"}, {30, 7, nullptr}, {80, 9, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    auto dc = RecordingPage();
    // MM_TEXT gives one logical unit per pixel with y growing downward, the frame's own
    // coordinates.
    dc->SetMapMode(plat::MM_TEXT);
    view->DrawScaleFrame(dc.get(), c.range, 0);
    int labels = 0;
    // A text counts as an axis label when its first character is a digit.
    for (const std::string& t : Texts(*dc)) labels += !t.empty() && std::isdigit(static_cast<unsigned char>(t[0]));
    EXPECT_EQ(labels, c.ticks);
    for (const plat::DrawCall& t : dc->CallsOf(plat::DrawCall::Op::TextOut))
      if (t.text != "dB") {
        EXPECT_EQ(t.pts[0].y, 300 - 25 + 10) << "labels 10 units below the axis";
      }
    if (c.unit) {
      EXPECT_EQ(TextCalls(*dc, c.unit).size(), 1u);
    }
    // The window origin must be back at x 0 after drawing.
    EXPECT_EQ(dc->GetWindowOrg().x, 0);
  }
  for (double span : {0.0, 4.9, 5.0, 60.0}) {
    auto dc = RecordingPage();
    view->DrawScaleFrame(dc.get(), 0, span);
    // The "dB" label appears only when the level span is at least 5, so 4.9 draws none and 5.0
    // draws one.
    EXPECT_EQ(TextCalls(*dc, "dB").size(), span >= 5 ? 1u : 0u) << span;
  }
}

TEST_F(SpareReportPieces, BlockStepperAndCaption) {
  auto dc = RecordingPage();
  view->m_nPanelLeft = 40;
  view->m_nPanelTop = -83;
  view->m_nBlockCounter = 0;
  // The grid drawn with the counter at 0 captions blocks 1 and 3, and it leaves the counter at 3.
  view->DrawBlockGrid(dc.get(), plat::Rect{0, 0, 300, -400}, -500, 3, 2);
  EXPECT_EQ(TextCalls(*dc, "当前块数：1").size(), 1u);
  EXPECT_EQ(TextCalls(*dc, "当前块数：3").size(), 1u);
  EXPECT_EQ(view->m_nBlockCounter, 3);
  int x = 0, y = 0;
  view->m_nBlockCounter = 5;
  // A counter of 5 exceeds the 1 by 2 blocks, so the position restarts: y returns to the panel
  // top, -83, and x becomes 399.
  view->NextBlockPosition(&x, &y, -900, 1, 2);  // 5 > 1 x 2: restart
  EXPECT_EQ(y, -83);
  EXPECT_EQ(x, 399);
  // The next step moves x back to the panel's left edge, 40, and y down to -1100.
  view->NextBlockPosition(&x, &y, -900, 1, 2);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, -1100);
}

TEST_F(SpareReportPieces, OldPanelTextsAndGrid) {
  SorRecord sor{};
  std::memset(sor.gen.CableID, 'C', sizeof sor.gen.CableID);  // 101 bytes, no terminator at all
  std::strncpy(sor.gen.FiberID, "\xB9\xE2\xC0\xC2-7", sizeof sor.gen.FiberID - 1);  // GBK
  TraceSummary sum{};
  sum.nWavelength = 1550;
  // The date is ordered month, day, year, hour, minute, second, as the expected text "03-14-2026
  // 09:26:53" shows.
  const int date[6] = {3, 14, 2026, 9, 26, 53};
  const plat::Rect panel{0, 0, 779, -1136};
  // The fibre-type text by its code; another code prints none, never the
  // text of the trace before.
  const struct {
    int code;
    std::string text;
  } codes[] = {{651, g_uiText[kTextFiberMultiMode]},
               {652, g_uiText[kTextFiberConventionalSinglemode]},
               {653, g_uiText[kTextFiberDispersionShifted]},
               {655, g_uiText[kTextFiberNonZeroDispersionShifted]},
               {654, ""},
               {0, ""}};
  // The same record is reused for each code. Code 654 follows 655, so a fibre-type text left over
  // from the previous call would show up as a failure.
  for (const auto& c : codes) {
    SCOPED_TRACE(c.code);
    sor.gen.fiberType = static_cast<int16_t>(c.code);
    auto dc = RecordingPage();
    int y = -100;
    view->PrintTraceInfoPanelOld(dc.get(), panel, &y, &sor, &sum, date, "a\\b.sor", "x", nullptr);
    EXPECT_EQ(view->m_szParamText[5], c.text);
    EXPECT_EQ(TextCalls(*dc, g_uiText[kTextLabelFiberType] + " : " + c.text).size(), 1u);
  }
  EXPECT_EQ(view->m_szParamText[0], std::string(100, 'C')) << "first 100 characters, never past the field";
  EXPECT_EQ(view->m_szParamText[1], "光缆-7");
  EXPECT_EQ(view->m_strInfoLines[0], g_uiText[kTextLabelRange] + "Auto");
  EXPECT_EQ(view->m_strInfoLines[2], g_uiText[kTextLabelWavelength] + "  1550 nm");
  // A 20 km range in the user's unit.
  sum.fDistance = 20.0f;
  // A nonzero acquisition range replaces "Auto" with the 20 km distance, shown as 65.6 kft and
  // 12.4 mi.
  sor.fxd.acquisitionRangeDistance = 200000;
  for (const auto& [unit, text] : {std::pair{"kft", "  65.6 kft"}, std::pair{"mi", "  12.4 mi"}}) {
    SetLengthUnit(unit);
    auto page = RecordingPage();
    int top = -100;
    view->PrintTraceInfoPanelOld(page.get(), panel, &top, &sor, &sum, date, "a\\b.sor", "x", nullptr);
    EXPECT_EQ(view->m_strInfoLines[0], g_uiText[kTextLabelRange] + text);
  }
  SetLengthUnit("km");

  auto dc = RecordingPage();
  int y = -100;
  // The marker line is preset so the test can see whether a panel call overwrites it.
  view->m_strMarkerLines[0] = "kept";
  view->PrintTraceInfoPanelOld(dc.get(), panel, &y, &sor, &sum, date, "dir/b.sor", "x", nullptr);
  EXPECT_EQ(TextCalls(*dc, g_uiText[kTextLabelFile] + " : b.sor").size(), 1u) << "the name after the last separator";
  EXPECT_EQ(view->m_strMarkerLines[0], "kept") << "another trace's panel leaves the marker lines";
  // The left column moves the cursor; the second starts level with its
  // first line.
  const auto cable = TextCalls(*dc, g_uiText[kTextLabelCableId] + " : " + std::string(100, 'C'));
  const auto when = TextCalls(*dc, g_uiText[kTextLabelTestDate] + " : 03-14-2026   09:26:53");
  ASSERT_EQ(cable.size(), 1u);
  ASSERT_EQ(when.size(), 1u);
  EXPECT_EQ(when[0].pts[0].y, cable[0].pts[0].y);
  // The test-date column starts at the panel's left edge plus (779 - 100) / 3, which is 226, on
  // the cable ID's row.
  EXPECT_EQ(when[0].pts[0].x, view->m_nPanelLeft + (779 - 100) / 3);
  view->PrintTraceInfoPanelOld(dc.get(), panel, &y, &sor, &sum, date, "/T/B.SOR", "/t/b.sor", nullptr);
  EXPECT_EQ(view->m_strMarkerLines[0], "kept") << "names that differ in case are two files";
  // Only an exact match of the two paths refills the marker lines; paths that differ only in case
  // leave them alone.
  view->PrintTraceInfoPanelOld(dc.get(), panel, &y, &sor, &sum, date, "/t/b.sor", "/t/b.sor", nullptr);
  EXPECT_NE(view->m_strMarkerLines[0], "kept") << "the same path";

  auto grid = RecordingPage();
  int gy = 0;
  // The grid lays out three columns on one row: info lines at the panel's left edge, marker lines
  // at plus 779/3 (259), and fibre lines at plus 2*779/3 (519).
  view->DrawInfoTextGrid(grid.get(), panel, &gy);
  const auto lines = TextCalls(*grid, view->m_strInfoLines[2]);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].pts[0].x, view->m_nPanelLeft);
  const auto marker = TextCalls(*grid, view->m_strMarkerLines[2]);
  const auto fiber = TextCalls(*grid, view->m_strFiberLines[2]);
  ASSERT_EQ(marker.size(), 1u);
  ASSERT_EQ(fiber.size(), 1u);
  EXPECT_EQ(marker[0].pts[0].x, view->m_nPanelLeft + 779 / 3);
  EXPECT_EQ(fiber[0].pts[0].x, view->m_nPanelLeft + 2 * 779 / 3);
  EXPECT_EQ(marker[0].pts[0].y, lines[0].pts[0].y);
}

}  // namespace

