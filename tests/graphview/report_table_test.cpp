// The event table of a report page: paging, headings, cells and their
// placeholders, and the combined list of all open traces.

#include <gtest/gtest.h>

#include <cmath>

#include "document/value_format.h"
#include "report_fixture.h"

namespace {

using plat::DrawCall;
using report::ReportTest;

// Fixture with one .sor trace; tests pass the table rows either from their own arrays or from the
// document's event array.
class ReportTable : public ReportTest {
protected:
  ReportTable() { AddTrace("/t/a.sor", 0); }

  // Every row carries the same measured values, so cell texts differ only by type, origin, place
  // and no-value marks.
  static EventRow Row(int index, int type, float km) {
    EventRow r{};
    r.nIndex = index;
    r.nType = type;
    r.fLocation = km;
    r.fReflectance = -45.5f;
    r.fLoss = 0.25f;
    r.fAttenuation = 0.2f;
    r.fCumLoss = 1.5f;
    r.fDistPrev = 1.25f;
    r.fDistEnd = 3.75f;
    r.fLossPrev = 0.5f;
    return r;
  }
  // Fills n document rows 0.5 km apart, a start followed by non-reflective rows, and sets no End
  // event.
  void SetRows(int n) {
    for (int i = 0; i < n; ++i) doc->m_events[i] = Row(i, i == 0 ? kEventStart : kEventNonReflective, 0.5f * i);
    doc->m_nEventCount = n;
    doc->m_nEndEvent = kNoEndEvent;
  }
  // Draws one page from cursor 0 and returns where the cursor ends.
  int Draw(int page, const EventRow* rows, int count) {
    dc = RecordingPage();
    int cursor = 0;
    view->PrintReportEventTable(dc.get(), &info.m_rectDraw, &cursor, page, rows, count);
    return cursor;
  }
  // The row texts (font 12, regular) by row, eleven cells each.
  std::vector<std::vector<std::string>> Rows() const {
    // Groups the regular 12-high texts into rows by y, and each change of y opens a new row; y
    // starts at 1, above any text on the page, so the first text always opens a row.
    std::vector<std::vector<std::string>> out;
    int y = 1;
    for (const DrawCall& c : dc->CallsOf(DrawCall::Op::TextOut)) {
      // Skips the bold title and the 10-high headings.
      if (c.font.height != 12 || c.font.weight != 400) continue;
      if (c.pts[0].y != y) out.emplace_back();
      y = c.pts[0].y;
      out.back().push_back(c.text);
    }
    return out;
  }
  std::unique_ptr<plat::RecordingDc> dc;
};

TEST_F(ReportTable, TitleHeadingsRulesAndCursorWithoutRows) {
  SetRows(0);
  // Without rows the cursor passes the title (3 + 15), the headings (3 + 13) and 3 more, ending at
  // -37.
  EXPECT_EQ(Draw(1, doc->m_events, 0), -3 - 15 - 3 - 13 - 3);
  const auto texts = dc->CallsOf(DrawCall::Op::TextOut);
  ASSERT_EQ(texts.size(), 12u);
  EXPECT_EQ(texts[0].text, "Event Table");
  // The title is centred on x 389 (50 + 339), so its 79-unit width puts its left edge at 350.
  EXPECT_EQ(texts[0].pts[0], (plat::Point{50 + 339 - 39, -3}));  // 79 wide
  EXPECT_EQ(texts[0].font, plat::CreateFont(12, 0, 900, false, false, "Arial"));
  const char* headings[] = {"No.",         "Type",          "Location[km]",   "Refl.[dB]",
                            "Ins.Loss[dB]", "Attn.[dB/km]", "Cum.Loss[dB]",   "Dist.Prev.[km]",
                            "Dist.End[km]", "Loss Prev.[dB]", "Comment"};
  // The eleven heading columns; rows are drawn at these same x positions.
  const int xs[] = {50, 80, 137, 210, 275, 340, 405, 470, 535, 600, 665};
  for (int c = 0; c < 11; ++c) {
    EXPECT_EQ(texts[c + 1].text, headings[c]);
    EXPECT_EQ(texts[c + 1].pts[0], (plat::Point{xs[c], -21})) << headings[c];
    EXPECT_EQ(texts[c + 1].font.height, 10);
  }
  const auto rules = dc->CallsOf(DrawCall::Op::LineTo);
  // Three rules: above the title at y 0, below the title at -18 and below the headings at -34.
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].pts[0], (plat::Point{50, 0}));
  EXPECT_EQ(rules[0].pts[1], (plat::Point{729, 0}));
  EXPECT_EQ(rules[1].pts[0].y, -18);
  EXPECT_EQ(rules[2].pts[0].y, -34);
  EXPECT_EQ(dc->GetCurrentFont(), plat::DefaultGuiFont());
}

TEST_F(ReportTable, PagesHoldTheirRows) {
  const struct {
    int rows;
    int page;
    int first, printed;
  } cases[] = {{19, 1, 1, 19}, {19, 2, 0, 0},  {20, 1, 1, 19}, {20, 2, 20, 1},
               {83, 2, 20, 64}, {84, 2, 20, 64}, {84, 3, 84, 1}};
  // Page 1 holds 19 rows and each later page 64: with 84 rows, page 2 prints rows 20 to 83 and
  // page 3 the last one. A page past the rows prints only its title and headings.
  for (const auto& c : cases) {
    SetRows(c.rows);
    Draw(c.page, doc->m_events, c.rows);
    const auto rows = Rows();
    ASSERT_EQ(static_cast<int>(rows.size()), c.printed) << c.rows << " rows, page " << c.page;
    if (c.printed) {
      // The first cell is the row's index plus one.
      EXPECT_EQ(rows.front()[0], std::to_string(c.first));
    }
    EXPECT_EQ(dc->Texts().front(), "Event Table") << "every page repeats the title";
  }
}

TEST_F(ReportTable, CellsAndPlaceholders) {
  EventRow rows[6] = {Row(0, kEventStart, 0.0f),          Row(1, kEventReflective, 1.5f),
                      Row(2, kEventNonReflective, 2.125f), Row(3, kEventEnd, 3.75f),
                      Row(4, 7, 4.0f),                     Row(5, kEventReflective, 5.0f)};
  rows[0].fCumLoss = kNoValue;  // the start at the zero point has none
  rows[1].nOrigin = kOriginUserAdded;
  rows[2].nOrigin = kOriginUserMoved;
  rows[5].fCumLoss = kNoValue;
  rows[5].fLossPrev = kNoValue;
  // Row 3 is the End, so its insertion loss and distance to the end print placeholders.
  doc->m_nEndEvent = 3;
  doc->m_dRange = 4.5;  // row 5 lies past it
  Draw(1, rows, 6);
  auto r = Rows();
  ASSERT_EQ(r.size(), 6u);
  // The Event Table window's cells: distances to five decimals, no origin
  // mark for a found event.
  using V = std::vector<std::string>;
  // A start row prints no loss, attenuation, distance to the previous event or loss to it, and its
  // cumulative loss is blank through kNoValue.
  EXPECT_EQ(r[0], (V{"1", "Start", "0.00000", "-45.500", "-.---", "-.---", "-.---", "-.---", "3.75000", "-.---", ""}));
  EXPECT_EQ(r[1], (V{"2", "Refl.", "1.50000", "-45.500", "0.250", "0.200", "1.500", "1.25000", "3.75000", "0.500",
                     "User add"}));
  // A non-reflective row prints no reflectance.
  EXPECT_EQ(r[2], (V{"3", "NonRefl.", "2.12500", "-.---", "0.250", "0.200", "1.500", "1.25000", "3.75000", "0.500",
                     "User modify"}));
  EXPECT_EQ(r[3], (V{"4", "End", "3.75000", "-45.500", "-.---", "0.200", "1.500", "1.25000", "-.---", "0.500", ""}));
  EXPECT_EQ(r[4][1], "NonRefl.") << "any other type";
  EXPECT_EQ(r[5][2], "-.---") << "a location past the range";
  EXPECT_EQ(r[5][6], "-.---");
  EXPECT_EQ(r[5][9], "-.---");

  // Where the window shows no value, the page prints none: an End row with
  // no stored reflectance, a row with no loss, and a first row that is not
  // a start (no attenuation).
  rows[0].nType = kEventReflective;
  // A zero reflectance on the End row and a zero loss on row 4 both count as no value.
  rows[3].fReflectance = 0.0f;
  rows[4].fLoss = 0.0f;
  Draw(1, rows, 6);
  r = Rows();
  EXPECT_EQ(r[0][5], "-.---");
  EXPECT_EQ(r[3][3], "-.---");
  EXPECT_EQ(r[4][4], "-.---");
  const auto texts = dc->CallsOf(DrawCall::Op::TextOut);
  // The last text, row 5's Comment cell, stands at x 665, the Comment heading's column.
  EXPECT_EQ(texts.back().pts[0].x, 665) << "rows stand at the unshifted columns";
}

TEST_F(ReportTable, UnitsFollowTheLengthUnit) {
  SetLengthUnit("kft");
  EventRow rows[2] = {Row(0, kEventStart, 0.0f), Row(1, kEventReflective, 1.0f)};
  Draw(1, rows, 2);
  const auto t = dc->Texts();
  // Texts count from the title at 0, so t[3] is the third heading, Location.
  EXPECT_EQ(t[3], "Location[kft]");
  EXPECT_EQ(t[6], "Attn.[dB/kft]");
  EXPECT_EQ(t[8], "Dist.Prev.[kft]");
  EXPECT_EQ(t[9], "Dist.End[kft]");
  const auto r = Rows();
  // Distances are multiplied by 3.280839895 and attenuation divided by it before formatting.
  EXPECT_EQ(r[1][2], FormatKmValue(1.0f * 3.280839895));
  EXPECT_EQ(r[1][5], FormatDbValue(0.2f / 3.280839895));
}

class CombinedTable : public ReportTable {
protected:
  // Two listed traces of 10 events, each ending in its row 9, the list
  // built as a job's page count builds it: rows 0-9, a separator, rows
  // 11-20.
  CombinedTable() {
    AddTrace("/t/b.sor", 1);
    int k = 0;
    // Trace a's middle rows are reflective and trace b's non-reflective; both start at row 0 and
    // end at row 9.
    for (const auto& rec : app->m_traceList) {
      for (int i = 0; i < 10; ++i)
        rec->m_events[i] = Row(i, i == 0 ? kEventStart : i == 9 ? kEventEnd : k == 0 ? kEventReflective
                                                                                          : kEventNonReflective,
                               i);
      rec->m_nEventCount = 10;
      rec->m_nEndEvent = 9;
      rec->m_dRange = 20.0;
      ++k;
    }
    // With these options CalcAllTracePages builds the combined list that the table draws in place
    // of the rows passed in.
    doc->m_printOptions.nLayout = 2;
    doc->m_printOptions.nEventOption = 1;
    view->CalcAllTracePages(nullptr, 2, 0);
    // Three document rows, which the combined list replaces when it is drawn.
    SetRows(3);
  }
};

TEST_F(CombinedTable, BlocksSeparatorsAndPages) {
  EXPECT_EQ(EventTablePageCount(21, 19), 2);
  Draw(1, doc->m_events, 3);
  // The first page's title names the first listed trace.
  EXPECT_EQ(dc->Texts().front(), "Event Table a.sor");
  const auto sep = report::TextCalls(*dc, "EventTable b.sor");
  ASSERT_EQ(sep.size(), 1u);
  // The separator is centred on 389 using an estimated 0.6 x 12 per character for its 16
  // characters: lround(115.2) = 115, halved to 57, so x is 332.
  EXPECT_EQ(sep[0].pts[0].x, 50 + 339 - static_cast<int>(std::lround(0.6 * 12 * 16)) / 2);
  const auto r = Rows();
  ASSERT_EQ(r.size(), 19u) << "18 event rows and the separator";
  EXPECT_EQ(r[10], (std::vector<std::string>{"EventTable b.sor"}));
  EXPECT_EQ(r[11][0], "1") << "the row's own index";
  EXPECT_EQ(r[11][7], "-.---") << "Dist.Prev. on a block's first row";
  EXPECT_EQ(r[11][9], "-.---");
  EXPECT_EQ(r[9][8], "-.---") << "Dist.End on the first block's End row";
  EXPECT_EQ(r[5][9], "0.500") << "combined Loss Prev. without the unit";

  // A row whose Loss Prev. holds the no-value mark prints the placeholder,
  // as the one-trace table does.
  view->m_reportEvents[6].fLossPrev = kNoValue;
  Draw(1, doc->m_events, 3);
  const auto marked = Rows();
  EXPECT_EQ(marked[6][9], "-.---");
  EXPECT_EQ(marked[7][9], "0.500");

  // Page 2 prints the rest of the list under the plain title and starts with the heading of the
  // trace its rows belong to.
  Draw(2, doc->m_events, 3);
  EXPECT_EQ(dc->Texts().front(), "Event Table");
  const auto r2 = Rows();
  ASSERT_EQ(r2.size(), 3u);
  EXPECT_EQ(r2[0], (std::vector<std::string>{"EventTable b.sor"})) << "the trace the rows belong to";
  EXPECT_EQ(r2[1][0], "9");
  EXPECT_EQ(r2[2][0], "10");
  EXPECT_EQ(r2[2][8], "-.---") << "the second block's End row, on a later page";
  // Distance to the previous event prints on a block's later row even when it heads a new page.
  EXPECT_EQ(r2[1][7], "1.25000");
}

TEST_F(CombinedTable, StaleListIsNotPrinted) {
  // With the built flag cleared, the list is ignored and the three document rows print.
  view->m_bReportListBuilt = 0;  // this job did not build it
  Draw(1, doc->m_events, 3);
  EXPECT_EQ(dc->Texts().front(), "Event Table");
  EXPECT_EQ(Rows().size(), 3u);
  // Batch mode ignores a built list as well.
  g_bBatchMode = 1;
  view->m_bReportListBuilt = 1;
  Draw(1, doc->m_events, 3);
  EXPECT_EQ(Rows().size(), 3u) << "batch pages print their own rows";
}

TEST_F(CombinedTable, OddSeparatorMarksAndCountsAreHeld) {
  // A separator row with an unexpected nSpare2 value is drawn as an ordinary row.
  view->m_reportEvents[10].nSpare2 = 14;
  Draw(1, doc->m_events, 3);
  EXPECT_TRUE(report::TextCalls(*dc, "EventTable b.sor").empty());
  EXPECT_EQ(Rows()[10].size(), 11u) << "an ordinary row";
  view->m_nReportEventCount = 5000;
  // Rows 3989 to 4003 of a list held to four full traces and their three
  // heading rows, under the heading each later page repeats.
  Draw(65, doc->m_events, 3);
  EXPECT_EQ(Rows().size(), 16u);
  EXPECT_EQ(Rows()[0], (std::vector<std::string>{"EventTable a.sor"})) << "no heading row: all the first trace's";
  view->m_bReportListBuilt = 0;
  // Without the list, 19 + 15 x 64 = 979 rows come before page 17, and only 21 remain of the 1000
  // the document holds, although 5000 is passed.
  SetRows(1000);
  Draw(17, doc->m_events, 5000);
  EXPECT_EQ(Rows().size(), 21u);
}

}  // namespace
