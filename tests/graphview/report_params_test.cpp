// The parameter block of a report page: the file name, header texts and
// measurement parameters in three columns under the title.

#include <gtest/gtest.h>

#include <cstring>

#include "real_metrics_dc.h"
#include "report_fixture.h"
#include "uitext/ui_text_ids.h"

namespace {

using plat::DrawCall;
using report::ReportTest;

// Fixed metrics of the recording page: a 12-unit font is 12 high, so rows
// are 15 apart; the columns of a 779-wide page.
constexpr int kPitch = 15;
// Columns start at the 50 margin and stand 226 units apart; At() matches a text only when its x
// equals one of these exactly.
constexpr int kX1 = 50, kX2 = 276, kX3 = 502;

// Fixture with one .sor trace whose general and supplier fields, summary and measurement time are
// all set, so each cell of the block has a known text; tests change single fields and then call
// Draw.
class ParamBlock : public ReportTest {
protected:
  ParamBlock() {
    // The path holds a space and two directories; the File cell shows only its last component,
    // a.sor.
    AddTrace("/data/run 7/a.sor", 0);
    SorRecord& sor = doc->m_sorRecord;
    std::strcpy(sor.gen.CableID, "C-17");
    std::strcpy(sor.gen.FiberID, "F-3");
    std::strcpy(sor.gen.origLocation, "North");
    std::strcpy(sor.gen.termLocation, "South");
    std::strcpy(sor.gen.operatorName, "Kim");
    std::strcpy(sor.sup.text[0], "Maker");
    sor.gen.fiberType = 652;
    sor.fxd.acquisitionRangeDistance = 200000;
    // Positional fields as the first test reads them: range 20 km, pulse 100 ns, 1550 nm, IOR
    // 1.4682, scatter 81.25, 95 s of averaging, thresholds 3.0, 0.2 and 40, the last printed
    // negated as -40.00.
    doc->m_summary = TraceSummary{20.0f, 100, 1550, 1.4682f, 81.25f, 95, 3.0f, 0.2f, 40.0f};
    // Fields run from seconds upward (5 s, 4 min, 3 h, day 14, month 3), and are printed
    // month-day-year, then hours:minutes:seconds, two digits each.
    doc->m_measureTime = MeasureTime{5, 4, 3, 14, 3, 2026, 0, 0, 0};
  }

  // Draws the block from cursor 0 and returns the texts with positions.
  std::vector<DrawCall> Draw(int kind = 0, int* cursorOut = nullptr) {
    // A fresh recording page on each call, so the texts returned and any later LineTo or font
    // query see only this draw.
    dc = RecordingPage();
    int cursor = 0;
    // The cursor starts at 0 and the block moves it down into negative y; the kind picks the .sor
    // fields (0) or the .trc fields (1).
    view->PrintReportParameters(dc.get(), &info.m_rectDraw, &cursor, view->PrintedDocumentTrace(kind));
    if (cursorOut) *cursorOut = cursor;
    return dc->CallsOf(DrawCall::Op::TextOut);
  }
  static std::string At(const std::vector<DrawCall>& texts, int x, int row) {
    for (const DrawCall& c : texts) {
      if (c.pts[0] == plat::Point{x, -3 - row * kPitch}) return c.text;
    }
    return "<none>";
  }

  // Keeps the last page so tests can read its rules and its current font after Draw returns.
  std::unique_ptr<plat::RecordingDc> dc;
};

TEST_F(ParamBlock, TextsPositionsFontRuleAndCursor) {
  // The device text is a global; on an ordinary page it stands in row 3 of the third column.
  g_strDeviceText = "OTDR-9";
  int cursor = 0;
  const auto t = Draw(0, &cursor);
  // Seven texts in each of the first two columns and four in the third, whose rows 0 to 2 stay
  // empty.
  ASSERT_EQ(t.size(), 18u);
  EXPECT_EQ(At(t, kX1, 0), "File : a.sor");
  EXPECT_EQ(At(t, kX1, 1), "Cable ID : C-17");
  EXPECT_EQ(At(t, kX1, 2), "Fiber ID : F-3");
  EXPECT_EQ(At(t, kX1, 3), "Operator : Kim");
  // Numbers are padded to a fixed width, so 20.0 follows three spaces after the colon.
  EXPECT_EQ(At(t, kX1, 4), "Range :   20.0 km");
  EXPECT_EQ(At(t, kX1, 5), "IOR :   1.46820");
  EXPECT_EQ(At(t, kX1, 6), "End Threshold :   3.00 dB");
  EXPECT_EQ(At(t, kX2, 0), "Test Date : 03-14-2026   03:04:05");
  EXPECT_EQ(At(t, kX2, 1), "Orig.Location : North");
  EXPECT_EQ(At(t, kX2, 2), "Term.Location : South");
  EXPECT_EQ(At(t, kX2, 3), "Fiber Type : Conventional Singlemode Fiber");
  EXPECT_EQ(At(t, kX2, 4), "PulseWidth :    100 ns");
  EXPECT_EQ(At(t, kX2, 5), "Scatter Coef. : 81.25 dB");
  EXPECT_EQ(At(t, kX2, 6), "NRefl.Threshold :   0.20 dB");
  EXPECT_EQ(At(t, kX3, 3), "Device : OTDR-9");
  EXPECT_EQ(At(t, kX3, 4), "Wavelength :   1550 nm");
  // 95 seconds is printed as 00:01:35.
  EXPECT_EQ(At(t, kX3, 5), "Average Time :  00:01:35");
  EXPECT_EQ(At(t, kX3, 6), "Refl. Threshold : -40.00 dB");
  for (const DrawCall& c : t) {
    EXPECT_EQ(c.font.faceName, "Arial");
    EXPECT_EQ(c.font.height, 12);
    EXPECT_EQ(c.font.weight, 400);
  }
  // One rule closes the block, from the margin at 50 to 729, on the row below the last text row.
  const auto lines = dc->CallsOf(DrawCall::Op::LineTo);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].pts[0], (plat::Point{50, -3 - 7 * kPitch}));
  EXPECT_EQ(lines[0].pts[1], (plat::Point{729, -3 - 7 * kPitch}));
  // The cursor ends 9 units below that rule: -3 - 105 - 9 = -117, where the next part of the page
  // begins.
  EXPECT_EQ(cursor, -3 - 7 * kPitch - 9);
  // The block selects its own font and has to put back the one it found.
  EXPECT_EQ(dc->GetCurrentFont(), plat::DefaultGuiFont()) << "the previous font is back";
}

TEST_F(ParamBlock, RecordTextsAreReadWithinTheirFieldsAndConverted) {
  SorRecord& sor = doc->m_sorRecord;
  std::memset(sor.gen.CableID, 'x', sizeof sor.gen.CableID);  // 101 bytes, no terminator
  std::memset(sor.gen.FiberID, 'y', 100);
  sor.gen.FiberID[100] = 0;
  sor.gen.origLocation[0] = 0;
  std::strcpy(sor.gen.operatorName, "\xC4\xE3\xBA\xC3");  // GBK
  const auto t = Draw();
  // Only the first 100 bytes are read, even though the field has no terminator.
  EXPECT_EQ(At(t, kX1, 1), "Cable ID : " + std::string(100, 'x'));
  EXPECT_EQ(At(t, kX1, 2), "Fiber ID : " + std::string(100, 'y'));
  // An empty field still prints its label.
  EXPECT_EQ(At(t, kX2, 1), "Orig.Location : ");
  // The stored bytes are converted before drawing, so the printed operator bytes differ from the
  // stored ones.
  EXPECT_EQ(At(t, kX1, 3), "Operator : \xE4\xBD\xA0\xE5\xA5\xBD");
  // Entry 0 of m_szParamText holds the cable ID, kept at 100 characters.
  EXPECT_EQ(view->m_szParamText[0].size(), 100u);
}

// All codes run on one fixture in turn; 654 and 0 follow a known code to show that an unknown code
// empties the cell instead of keeping the text of the draw before.
TEST_F(ParamBlock, FibreTypeCodes) {
  const struct {
    int code;
    const char* text;
  } codes[] = {{651, "Multi-Mode Fiber"},
               {653, "Dispersion Shifted Fiber"},
               {655, "Non-Zero Dispersion Shifted Singlemode Fiber"},
               {652, "Conventional Singlemode Fiber"},
               {654, ""},  // unknown: empty, never the text of the trace before
               {652, "Conventional Singlemode Fiber"},
               {0, ""}};
  for (const auto& c : codes) {
    doc->m_sorRecord.gen.fiberType = static_cast<int16_t>(c.code);
    EXPECT_EQ(At(Draw(), kX2, 3), std::string("Fiber Type : ") + c.text) << c.code;
  }
}

TEST_F(ParamBlock, AverageTimeRangeAndPath) {
  const struct {
    int seconds;
    const char* text;
  } times[] = {{0, "Unlimited"}, {95, " 00:01:35"}, {7200, " 02:00:00"}, {7201, "Unlimited"}, {-5, "Unlimited"}};
  for (const auto& c : times) {
    doc->m_summary.nAvgTime = c.seconds;
    EXPECT_EQ(At(Draw(), kX3, 5), std::string("Average Time : ") + c.text) << c.seconds;
  }
  // A zero range prints Auto in place of a distance.
  doc->m_summary.fDistance = 0.0f;
  EXPECT_EQ(At(Draw(), kX1, 4), "Range : Auto");
  // A bare name is printed whole, and a backslash path is cut to its last component just as a
  // slash path is.
  doc->m_strTraceName = "plain.sor";
  EXPECT_EQ(At(Draw(), kX1, 0), "File : plain.sor");
  doc->m_strTraceName = "C:\\OTDR\\b.sor";
  EXPECT_EQ(At(Draw(), kX1, 0), "File : b.sor");
}

TEST_F(ParamBlock, RangeIsPrintedInTheUsersUnit) {
  // 20 km stored in the .sor record; 12.5 km in a .trc trace's summary.
  const struct {
    const char* unit;
    const char *sor, *trc;
  } units[] = {{"km", "Range :   20.0 km", "Range :    12.5 km"},
               {"kft", "Range :   65.6 kft", "Range :    41.0 kft"},
               {"mi", "Range :   12.4 mi", "Range :     7.8 mi"}};
  // 20 km becomes 65.6 kft and 12.4 mi, and 12.5 km becomes 41.0 kft and 7.8 mi; the .trc texts
  // carry one more leading space than the .sor ones.
  for (const auto& u : units) {
    SetLengthUnit(u.unit);
    doc->m_summary.fDistance = 20.0f;
    EXPECT_EQ(At(Draw(0), kX1, 4), u.sor);
    doc->m_summary.fDistance = 12.5f;
    EXPECT_EQ(At(Draw(1), kX1, 4), u.trc);
  }
}

TEST_F(ParamBlock, TrcTraceTakesItsSevenTexts) {
  TrcRecord& trc = doc->m_trcRecord;
  const char* texts[] = {"cab", "fib", "from", "to", "spare", "G.652D", "Lee"};
  // Pointers to the seven char-array members, so one loop can fill them in the order of texts[].
  char(TrcRecord::*fields[])[kTrcTextSize] = {&TrcRecord::cableId,      &TrcRecord::fiberId,
                                               &TrcRecord::origLocation, &TrcRecord::termLocation,
                                               &TrcRecord::spareText,    &TrcRecord::fiberType,
                                               &TrcRecord::operatorName};
  for (int i = 0; i < 7; ++i) std::strcpy(trc.*fields[i], texts[i]);
  doc->m_strTraceName = "/t/x.trc";
  doc->m_summary.fDistance = 12.5f;
  // Kind 1 reads the .trc record, whose fiberType is free text printed as stored and not looked up
  // as a code.
  const auto t = Draw(1);
  EXPECT_EQ(At(t, kX1, 1), "Cable ID : cab");
  EXPECT_EQ(At(t, kX1, 3), "Operator : Lee");
  EXPECT_EQ(At(t, kX2, 3), "Fiber Type : G.652D");
  EXPECT_EQ(At(t, kX1, 4), "Range :    12.5 km");
  // The fifth .trc text is kept in slot 4 of m_szParamText.
  EXPECT_EQ(view->m_szParamText[4], "spare");
}

// In batch mode the File cell names the batch's loaded file and not the document's trace name, and
// the device moves up to row 0 of the third column, leaving row 3 empty.
TEST_F(ParamBlock, BatchPageNamesTheBatchFileAndPutsTheDeviceBesideIt) {
  g_bBatchMode = 1;
  g_strBatchLoadedFile = "/batch/in/q.sor";
  g_strDeviceText = "Dev";
  const auto t = Draw();
  EXPECT_EQ(At(t, kX1, 0), "File : q.sor");
  EXPECT_EQ(At(t, kX3, 0), "Device : Dev");
  EXPECT_EQ(At(t, kX3, 3), "<none>");
  EXPECT_EQ(At(t, kX3, 4), "Wavelength :   1550 nm");
}

TEST_F(ParamBlock, LongFileNameKeepsItsEndInItsColumnAndTheDeviceIsCutTo100Characters) {
  // On a page measured as a printer measures it, the names of a numbered
  // series still differ where they differ, and stop before the Test Date.
  const std::string names[3] = {"2022_06_01_1310_100ns_10sec_no_1.sor", "2022_06_01_1310_100ns_10sec_no_2.sor",
                                "example4-maker-ftb4ftbx730c-mfdgainer-1310nm.sor"};
  std::string shown[3];
  for (int i = 0; i < 3; ++i) {
    doc->m_strTraceName = "/data/" + names[i];
    // RealMetricsDc measures text the way a printer page does, so the shortening is tested against
    // real widths.
    report::RealMetricsDc page;
    int cursor = 0;
    view->PrintReportParameters(&page, &info.m_rectDraw, &cursor, view->PrintedDocumentTrace(0));
    for (const DrawCall& c : page.CallsOf(DrawCall::Op::TextOut)) {
      if (!c.text.starts_with("File : ")) continue;
      shown[i] = c.text;
      // The text's own font is selected before measuring; otherwise the extent would be taken in
      // another font.
      page.SelectFont(c.font);
      // The shortened name must end before the second column's x.
      EXPECT_LT(c.pts[0].x + page.GetTextExtent(c.text).cx, kX2) << c.text << ": clear of the Test Date beside it";
    }
    // Each of these names is too long for its column, so each one is shortened with an ellipsis.
    EXPECT_NE(shown[i].find("..."), std::string::npos) << shown[i];
  }
  // Shortening keeps the end of the name, so names that differ only near the end stay apart; the
  // third name keeps both its start and its end.
  EXPECT_NE(shown[0], shown[1]);
  EXPECT_TRUE(shown[0].ends_with("_no_1.sor")) << shown[0];
  EXPECT_TRUE(shown[1].ends_with("_no_2.sor")) << shown[1];
  EXPECT_TRUE(shown[2].starts_with("File : example")) << shown[2];
  EXPECT_TRUE(shown[2].ends_with("1310nm.sor")) << shown[2];

  // A 150-character device text is cut to 100 characters after the label.
  g_strDeviceText = std::string(150, 'D');
  EXPECT_EQ(At(Draw(), kX3, 3), g_uiText[kTextLabelDevice] + std::string(100, 'D'));
  // A name that fits is printed whole.
  doc->m_strTraceName = "/data/short.sor";
  EXPECT_EQ(At(Draw(), kX1, 0), "File : short.sor");
}

}  // namespace
