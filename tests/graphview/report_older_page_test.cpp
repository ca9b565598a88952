// The older report page composer: its header, its decision table, the
// paging of its event rows, its entry that prints every listed trace, and
// the sample page, through the recording page.

#include <gtest/gtest.h>

#include <cstring>

#include "report_fixture.h"
#include "support/scripted_boxes.h"
#include "support/sor_builder.h"
#include "support/trc_builder.h"
#include "uitext/ui_text_ids.h"

namespace older {

using report::ReportTest;
using report::TextCalls;

std::vector<std::string> Texts(const plat::RecordingDc& dc) {
  std::vector<std::string> out;
  for (const plat::DrawCall& c : dc.CallsOf(plat::DrawCall::Op::TextOut)) out.push_back(c.text);
  return out;
}

// The pieces a page drew, in order, known by their texts.
std::vector<std::string> Pieces(const plat::RecordingDc& dc, int wavelength) {
  // Collects pieces in drawing order, merging consecutive duplicates, so a block that drew several
  // matching texts counts once; for example, two "A: " texts in a row give one "markers". Texts
  // that match no rule are skipped and do not split a run.
  std::vector<std::string> out;
  auto add = [&](const char* p) {
    if (out.empty() || out.back() != p) out.push_back(p);
  };
  // The wavelength is right-aligned in six columns, so 1550 gives "  1550 nm", and only a text
  // exactly equal to it marks the values block.
  const std::string nm = plat::Format("%6d nm", wavelength);
  // The order of tests matters: the bare test-date label means "info", while the same label
  // followed by " : " means "params". A 19-character text with '-' at index 4 and ':' at index 13,
  // such as "2026-03-14 09:26:53", is the footer date.
  for (const std::string& t : Texts(dc)) {
    if (t == g_uiText[kTextLabelTestDate]) add("info");
    else if (t.rfind(g_uiText[kTextLabelTestDate] + " : ", 0) == 0 || t.rfind(g_uiText[kTextLabelRange], 0) == 0)
      add("params");
    else if (t == nm) add("values");
    else if (t.find("/Div") != std::string::npos) add("graph");
    else if (t.rfind("A: ", 0) == 0) add("markers");
    else if (t.rfind("A-B: ", 0) == 0) add("ab");
    else if (t == "[dB]") add("rows");
    else if (t.size() == 19 && t[4] == '-' && t[13] == ':') add("date");
  }
  return out;
}

// Each call to Draw sets the current page and prints it through PrintPage onto a fresh recording
// page. It keeps that page in `last` so a test can inspect its calls after reading the returned
// pieces.
class OlderPage : public ReportTest {
protected:
  std::vector<std::string> Draw(int page) {
    info.m_nCurPage = page;
    auto dc = RecordingPage();
    view->PrintPage(dc.get(), &info, 0, &doc->m_sorRecord, &doc->m_trcRecord, *doc, g_nBatchLoadResult);
    last = std::move(dc);
    return Pieces(*last, doc->m_summary.nWavelength);
  }
  std::unique_ptr<plat::RecordingDc> last;
};

// Each case gives the batch mode, the batch load result, whether a real trace name is loaded, the
// open-trace count, the layout word, the page and the second member of that page's batch entry. In
// layout 0 with two traces, page 1 shows only "params", and page 3 shows "ab" and "rows".
TEST_F(OlderPage, DecisionTable) {
  AddTrace("/t/a.sor", 0);
  struct Case {
    const char* name;
    int batch, load, loaded, open, layout, page, batchPage;
    std::vector<std::string> pieces;
  };
  const std::vector<std::string> full = {"params", "graph", "markers", "ab", "rows", "date"};
  const Case cases[] = {
      {"no file", 0, 1, 0, 1, 0, 1, 0, {}},
      {"batch file not loaded", 1, 0, 1, 1, 0, 1, 1, {}},
      {"batch, first page of its file", 1, 1, 1, 1, 0, 1, 1, {"info", "values", "graph", "markers", "ab", "rows", "date"}},
      {"batch, later page", 1, 1, 1, 1, 0, 2, 2, {"rows", "date"}},
      {"layout 0, page 1, one trace", 0, 1, 1, 1, 0, 1, 0, full},
      {"layout 0, page 1, no trace", 0, 1, 1, 0, 0, 1, 0, full},
      {"layout 0, page 1, two traces", 0, 1, 1, 2, 0, 1, 0, {"params", "date"}},
      {"layout 0, page 2, four traces", 0, 1, 1, 4, 0, 2, 0, full},
      {"layout 0, page 3, two traces", 0, 1, 1, 2, 0, 3, 0, {"ab", "rows", "date"}},
      {"layout 0, page 2, one trace", 0, 1, 1, 1, 0, 2, 0, {"rows", "date"}},
      {"layout 1, page 1, one trace", 0, 1, 1, 1, 1, 1, 0, full},
      {"layout 1, page 2, one trace", 0, 1, 1, 1, 1, 2, 0, {"rows", "date"}},
      {"layout 1, page 1, two traces", 0, 1, 1, 2, 1, 1, 0, {"params", "date"}},
      {"layout 1, page 2, two traces", 0, 1, 1, 2, 1, 2, 0, {"graph", "date"}},
      {"layout 1, page 3, two traces", 0, 1, 1, 2, 1, 3, 0, {"markers", "ab", "rows", "date"}},
      {"layout 1, page 2, three traces", 0, 1, 1, 3, 1, 2, 0, {"graph", "ab", "rows", "date"}},
      {"layout 2, page 1", 0, 1, 1, 3, 2, 1, 0, full},
      {"layout 2, page 2", 0, 1, 1, 3, 2, 2, 0, {"rows", "date"}},
  };
  // These are globals and document fields that carry over between cases, so every case sets each
  // input again; batch-page entries written by earlier cases stay in place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_bBatchMode = c.batch;
    g_nBatchLoadResult = c.load;
    doc->m_strTraceName = c.loaded ? "/t/a.sor" : "space";
    g_nOpenTraceCount = c.open;
    doc->m_reportFlags.nLayoutWord = c.layout;
    g_batchPages[c.page] = {0, c.batchPage};
    // All slots are selected before each draw because a later page clears them, as the check after
    // this loop shows.
    for (int& s : view->m_bSlotSelected) s = 1;
    EXPECT_EQ(Draw(c.page), c.pieces);
    // Every page, including those with no pieces such as "no file", draws its "PageN" text exactly
    // once.
    EXPECT_EQ(TextCalls(*last, plat::Format("Page%d", c.page)).size(), 1u);
    // The print event index becomes 2 only for layout 2 outside batch mode with a loaded trace; in
    // every other case it is -1.
    EXPECT_EQ(view->m_nPrintEventIndex, c.layout == 2 && !c.batch && c.loaded ? 2 : -1);
  }
  // Returns to one open trace in layout 0 outside batch mode, for the slot-reset check and the
  // event-table-off check.
  g_nOpenTraceCount = 1;
  doc->m_reportFlags.nLayoutWord = 0;
  g_bBatchMode = 0;
  doc->m_strTraceName = "/t/a.sor";
  for (int& s : view->m_bSlotSelected) s = 1;
  Draw(2);
  for (int s : view->m_bSlotSelected) EXPECT_EQ(s, 0) << "later pages reset the slots";
  // With the event table off, page 1 loses only "rows"; the date is still drawn.
  doc->m_reportFlags.PrintEventTable = 0;
  EXPECT_EQ(Draw(1), (std::vector<std::string>{"params", "graph", "markers", "ab", "date"}));
}

TEST_F(OlderPage, HeaderPositions) {
  AddTrace("/t/a.sor", 0);
  g_nOpenTraceCount = 1;
  Draw(3);
  // The title is measured in the bold font it is drawn in. The text font is selected afterwards so
  // the later width of "Page3" uses the font the page text uses.
  const std::string& title = g_uiText[kTextProgramName];
  last->SelectFont(COtdrDisplayView::CreateBoldTextFont());
  const int titleWidth = last->GetTextExtent(title).cx;
  last->SelectFont(COtdrDisplayView::CreateTextFont());
  const auto t = TextCalls(*last, title);
  ASSERT_EQ(t.size(), 1u);
  // On a page 779 wide, the title ends 80 units from the right edge, at x 699, and its top sits 3
  // units below -50.
  EXPECT_EQ(t[0].pts[0].x + titleWidth, 779 - 80);
  EXPECT_EQ(t[0].pts[0].y, -50 - 3);
  const auto v = TextCalls(*last, "Version 3.01");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].pts[0].x, t[0].pts[0].x);
  const auto p = TextCalls(*last, "Page3");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].pts[0].x, 779 - 90 - last->GetTextExtent("Page3").cx);
  int rules = 0;
  // Counts two-point lines that run exactly from margin 80 to 699 and start above y -140; these
  // are the header rules.
  for (const plat::DrawCall& c : last->CallsOf(plat::DrawCall::Op::LineTo))
    rules += c.pts.size() == 2 && c.pts[0].x == 80 && c.pts[1].x == 779 - 80 && c.pts[0].y > -140;
  EXPECT_GE(rules, 3);
  const auto date = TextCalls(*last, "2026-03-14 09:26:53");
  ASSERT_EQ(date.size(), 1u);
  // The date sits 5 units below -1056, at y -1061.
  EXPECT_EQ(date[0].pts[0].y, -1056 - 5);
}

TEST_F(OlderPage, EventRowPagingAtTheBoundaries) {
  AddTrace("/t/a.sor", 0);
  g_nOpenTraceCount = 1;
  doc->m_nEventCount = 100;
  for (int i = 0; i < 100; ++i) doc->m_events[i] = EventRow{};
  // With a first-page budget of 19, later pages hold 64 rows each: page 1 shows rows 1 to 19, page
  // 2 shows 20 to 83, and page 3 shows 84 to 100.
  g_nPrintLineCount = 19;
  auto numbers = [&](int page) {
    Draw(page);
    std::vector<int> out;
    // Row numbers are texts at x 80 that start with a digit and contain no '-', which keeps the
    // footer date out.
    for (const plat::DrawCall& c : last->CallsOf(plat::DrawCall::Op::TextOut))
      if (c.pts[0].x == 80 && !c.text.empty() && std::isdigit(static_cast<unsigned char>(c.text[0])) &&
          c.text.find('-') == std::string::npos)
        out.push_back(std::atoi(c.text.c_str()));
    return out;
  };
  auto p1 = numbers(1), p2 = numbers(2), p3 = numbers(3);
  ASSERT_FALSE(p1.empty());
  EXPECT_EQ(p1.front(), 1);
  EXPECT_EQ(p1.back(), 19);
  EXPECT_EQ(p2.front(), 20);
  EXPECT_EQ(p2.back(), 83);
  EXPECT_EQ(p3.front(), 84);
  EXPECT_EQ(p3.back(), 100);
  // Page 17 would reach row 19 + 15 × 64 + 64 = 1043, but it stops at 1000, so the count is held
  // to the rows the document has.
  doc->m_nEventCount = 5000;  // clamped to the rows there are
  EXPECT_EQ(numbers(17).back(), 1000);
}

TEST_F(OlderPage, PrintAllTracesLeavesListDocumentAndTitleAlone) {
  sorfix::TempDir dir;
  const std::string current = dir.Write("current.sor", sorfix::Builder::Typical().Build());
  const std::string upper = dir.Write("LINK.SOR", sorfix::Builder::Typical().Build());
  const std::vector<uint8_t> trc = BuildTrcFile(SampleTrcParts(3, 50));
  const std::string other = dir.Write("b.trc", trc);
  AddTrace(current, 0);
  app->m_traceList.AddTail(TraceRecord::Create(upper));
  app->m_traceList.AddTail(TraceRecord::Create(other));
  // Three traces are open: the current .sor, an upper-case .SOR and a .trc.
  g_nOpenTraceCount = app->m_traceList.GetCount();
  std::vector<std::string> before;
  for (const auto& r : app->m_traceList) before.push_back(r->m_strPath);
  const std::string name = doc->m_strTraceName;
  ScriptedMessageBoxes boxes;  // none may show
  auto dc = RecordingPage();
  view->PrintAllTraces(dc.get(), &info);
  std::vector<std::string> after;
  for (const auto& r : app->m_traceList) after.push_back(r->m_strPath);
  EXPECT_EQ(after, before);
  EXPECT_EQ(doc->m_strTraceName, name);
  EXPECT_TRUE(boxes.seen().empty());
  // Each of the three traces draws its own page 1 onto the same recording page.
  EXPECT_EQ(TextCalls(*dc, "Page1").size(), 3u) << "every listed trace drawn onto the page";
  // The .trc trace, drawn last, was read and prepared as one.
  EXPECT_EQ(g_batchValues.m_nPoints, 50);
  EXPECT_TRUE(g_strBatchLoadedFile.empty());
}

TEST_F(OlderPage, FirstPageSaysItsRangeAndScaleInTheUsersUnit) {
  AddTrace("/t/a.sor", 0);
  g_nOpenTraceCount = 1;
  doc->m_sorRecord.fxd.acquisitionRangeDistance = 200000;  // 20 km
  doc->m_summary.fDistance = 20.0f;
  // 0.1998 km a division prints as 0.200 km, 0.656 kft (× 3.2808) and 0.124 mi (× 0.6214); the 20
  // km range gives 65.6 kft and 12.4 mi the same way.
  doc->m_dRange = 1.998;  // the trace's length: 0.1998 km a division
  const struct {
    const char *unit, *range, *caption;
  } units[] = {{"km", "Range :   20.0 km", "Trace  0.200 Km/Div  6.000 dB/Div"},
               {"kft", "Range :   65.6 kft", "Trace  0.656 kft/Div  6.000 dB/Div"},
               {"mi", "Range :   12.4 mi", "Trace  0.124 mi/Div  6.000 dB/Div"}};
  for (const auto& u : units) {
    SCOPED_TRACE(u.unit);
    SetLengthUnit(u.unit);
    ASSERT_EQ(Draw(1), (std::vector<std::string>{"params", "graph", "markers", "ab", "rows", "date"}));
    EXPECT_EQ(TextCalls(*last, u.range).size(), 1u);
    EXPECT_EQ(TextCalls(*last, u.caption).size(), 1u);
    EXPECT_EQ(TextCalls(*last, "Page1").size(), 1u);
  }
  // Leaves the unit at km, the value the other tests expect.
  SetLengthUnit("km");
}

TEST_F(OlderPage, SinglePanelDrawsEveryOpenTrace) {
  AddTrace("/t/a.sor", 0);
  AddTrace("/t/b.sor", 1);
  auto dc = RecordingPage();
  const plat::Rect box{80, -200, 699, -500};
  view->PrintGraphCurves(dc.get(), box, *doc, 1);
  // Each curve is one joined run of lines.
  int runs = 0;
  // The sentinel end point makes the first line start a run; after that, a line starts a new run
  // only when it does not begin where the previous line ended.
  plat::Point end{INT32_MIN, INT32_MIN};
  for (const plat::DrawCall& c : dc->CallsOf(plat::DrawCall::Op::LineTo)) {
    runs += c.pts[0] != end;
    end = c.pts[1];
  }
  EXPECT_EQ(runs, 2) << "one curve for each listed trace";
}

// The first call, with a record, shows that the cable ID is printed. The second call passes no
// record and must print the bare labels without carrying "CABLE-A" over from the first page.
TEST_F(OlderPage, SamplePageWithoutARecordPrintsEmptyHeaderTexts) {
  SorRecord sor{};
  // Copying at most size - 1 bytes into the value-initialised record leaves the last byte zero, so
  // the field stays terminated.
  std::strncpy(sor.gen.CableID, "CABLE-A", sizeof sor.gen.CableID - 1);
  std::strncpy(sor.gen.operatorName, "Kim", sizeof sor.gen.operatorName - 1);
  auto first = RecordingPage();
  view->PrintSamplePage(first.get(), &info, &sor, "a.sor");
  ASSERT_EQ(TextCalls(*first, "Cable ID :CABLE-A").size(), 1u);

  auto dc = RecordingPage();
  view->PrintSamplePage(dc.get(), &info, nullptr, "b.sor");
  EXPECT_EQ(TextCalls(*dc, "Cable ID :").size(), 1u);
  EXPECT_EQ(TextCalls(*dc, "Operator: ").size(), 1u);
  EXPECT_EQ(TextCalls(*dc, "FileName :  b.sor").size(), 1u);
  for (const std::string& t : Texts(*dc)) EXPECT_EQ(t.find("CABLE-A"), std::string::npos) << t;
}

}  // namespace older
