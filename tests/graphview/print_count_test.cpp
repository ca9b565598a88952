// How many pages a print job announces, and what its preparation builds.

#include <gtest/gtest.h>

#include "graphview/report_paging.h"
#include "platform/print_job.h"
#include "print_support.h"

namespace {

class PrintCount : public printtest::PrintTest {};

TEST_F(PrintCount, NormalPagesFollowTheRowBudgetOfTheFirstPage) {
  ListTrace("/t/a.sor", 1);
  struct Case {
    int events;
    bool traceInfo, trace, table;
    int pages;
  };
  const Case cases[] = {
      {19, true, true, true, 1},  {20, true, true, true, 2},     {83, true, true, true, 2},
      {84, true, true, true, 3},  {53, false, false, true, 1},   {54, false, false, true, 2},
      {500, true, true, false, 1}, {0, true, true, true, 1},     {1000, true, true, true, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.events << " events");
    options() = PrintOptions{};
    options().bTraceInfo = c.traceInfo;
    options().bTrace = c.trace;
    options().bEventTable = c.table;
    doc->m_nEventCount = c.events;
    EXPECT_EQ(PreparedPages(), c.pages);
    if (c.table) {
      EXPECT_EQ(g_nPrintLineCount, c.trace ? 19 : 53);
    }
  }
}

TEST_F(PrintCount, PreparationCopiesTheDocumentAndForgetsWhatEarlierJobsLeft) {
  ListTrace("/t/a.sor", 3);
  doc->m_strTraceName = "/t/a.sor";
  doc->m_nActiveMarker = 1;
  doc->m_strMarkerInfoLines[3] = "0.210 dB/km";
  g_strBatchLoadedFile = "/old/batch.sor";
  view->m_bReportListBuilt = 1;
  PreparedPages();
  EXPECT_EQ(view->m_strPrintTraceName, "/t/a.sor");
  EXPECT_EQ(view->m_nPrintActiveMarker, 1);
  EXPECT_EQ(view->m_strPrintLsaAttn, "0.210 dB/km");
  EXPECT_TRUE(g_strBatchLoadedFile.empty());
  EXPECT_EQ(view->m_bReportListBuilt, 0);
}

TEST_F(PrintCount, CombinedWithAllEventsListsEveryTraceAfterAHeadingRow) {
  ListTrace("/t/first.sor", 10);
  ListTrace("/t/second.sor", 10);
  options().nLayout = 2;
  options().nEventOption = 1;
  doc->m_nEventCount = 10;
  EXPECT_EQ(PreparedPages(), 2);  // 21 rows > 19
  EXPECT_EQ(view->m_nReportEventCount, 21);
  EXPECT_EQ(view->m_bReportListBuilt, 1);
  EXPECT_EQ(view->m_strReportFirstTrace, "first.sor");
  EXPECT_EQ(view->m_strPrintTexts[0], "second.sor");
  EXPECT_EQ(view->m_reportEvents[9].nIndex, 10);
  EXPECT_EQ(view->m_reportEvents[10].nSpare2, 10);
  EXPECT_EQ(view->m_reportEvents[11].nIndex, 1);

  // The events of the current trace only: the document's count.
  options().nEventOption = 0;
  EXPECT_EQ(PreparedPages(), 1);
  EXPECT_EQ(view->m_bReportListBuilt, 0);

  // With the event table off the combined graph is one page, whatever the
  // rows would have taken.
  options().nEventOption = 1;
  options().bEventTable = 0;
  EXPECT_EQ(PreparedPages(), 1);
}

TEST_F(PrintCount, CombinedOverOneTraceCountsThatTraceAndFourFullTracesFit) {
  ListTrace("/t/only.sor", 10);
  options().nLayout = 2;
  options().nEventOption = 1;
  doc->m_nEventCount = 20;
  EXPECT_EQ(PreparedPages(), 2);  // the document's 20 rows, no list
  EXPECT_EQ(view->m_bReportListBuilt, 0);

  for (int i = 0; i < 3; ++i) ListTrace("/t/full" + std::to_string(i) + ".sor", 1000);
  app->m_traceList.GetHead()->m_nEventCount = 1000;
  EXPECT_EQ(PreparedPages(), static_cast<int>(CombinedTablePages(view->m_reportEvents.get(), 4003, 19).size()));
  EXPECT_EQ(view->m_nReportEventCount, 4003);
  EXPECT_EQ(view->m_reportEvents[4002].nIndex, 1000);
  EXPECT_EQ(view->m_strPrintTexts[2], "full2.sor");
}

TEST_F(PrintCount, MultiTraceCountsCellsPerPage) {
  options().nLayout = 1;
  options().bEventTable = 0;
  struct Case {
    int traces;
    int batchFiles;  // > 0: batch mode
    int perPage;
    int pages;
  };
  const Case cases[] = {{5, 0, 1, 2}, {8, 0, 3, 1}, {9, 0, 3, 2}, {0, 9, 3, 2}, {0, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.traces << " traces, " << c.batchFiles << " files");
    g_nOpenTraceCount = c.traces;
    g_bBatchMode = c.batchFiles > 0;
    g_nBatchFileCount = c.batchFiles;
    options().nTracesPerPage = c.perPage;
    EXPECT_EQ(PreparedPages(), c.pages);
    EXPECT_EQ(view->m_nPrintCellCount, c.traces + c.batchFiles);
  }
  // An index no dialog confirmed leaves the count at one page.
  g_bBatchMode = 0;
  g_nOpenTraceCount = 5;
  options().nTracesPerPage = -1;
  EXPECT_EQ(PreparedPages(), 1);
}

TEST_F(PrintCount, MultiTraceWithTheTableMakesAGraphCellAndAPartPer20Rows) {
  options().nLayout = 1;
  options().bEventTable = 1;
  options().nTracesPerPage = 0;
  ListTrace(Trace("a.sor", 45), 45);  // the cells read the trace's file
  EXPECT_EQ(PreparedPages(), 2);
  EXPECT_EQ(view->m_nPrintCellCount, 4);
  EXPECT_EQ(view->m_reportValues, std::vector<int>{3});
  // A per-page index of -1 divides nothing.
  options().nTracesPerPage = -1;
  EXPECT_EQ(PreparedPages(), 1);
}

TEST_F(PrintCount, MoreTracesThanCellsSaySoOnceAndPrintTheFirst80) {
  options().nLayout = 1;
  options().bEventTable = 0;
  options().nTracesPerPage = 3;
  g_bBatchMode = 1;
  g_nBatchFileCount = 90;
  boxes.AcceptOk();
  view->m_bCellLimitNoticed = 0;
  EXPECT_EQ(PreparedPages(), 10);
  EXPECT_EQ(view->m_nPrintCellCount, 80);
  EXPECT_EQ(PreparedPages(), 10);  // the same job: no second message
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "Only the first 80 cells can be printed in one Multi Trace job.");
}

TEST_F(PrintCount, TheCellLimitNoticeCountsTheTablesTheFilesHold) {
  // The cells are built from the files read for the job: records that
  // claim few events over full files run out of cells, records that claim
  // full tables over short files do not.
  options().nLayout = 1;
  options().bEventTable = 1;
  options().nTracesPerPage = 3;
  struct Case {
    int fileEvents, recordEvents;
    bool notice;
    int cells;
  } cases[] = {{1000, 2, true, kTraceTextCells}, {2, 1000, false, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileEvents);
    app->m_traceList.RemoveAll();
    ListTrace(Trace("one.sor", c.fileEvents), c.recordEvents);
    ListTrace(Trace("two.sor", c.fileEvents), c.recordEvents);
    ScriptedMessageBoxes seen;
    seen.AcceptOk();
    view->m_bCellLimitNoticed = 0;
    PreparedPages();
    EXPECT_EQ(view->m_nPrintCellCount, c.cells);
    EXPECT_EQ(seen.texts().size(), c.notice ? 1u : 0u);
  }
}

TEST_F(PrintCount, CountReportPagesFollowsTheTableFlag) {
  g_nPrintLineCount = 19;
  EXPECT_EQ(view->CountReportPages(10), 1);
  EXPECT_EQ(view->CountReportPages(30), 2);
  EXPECT_EQ(view->CountReportPages(100), 3);
  options().bEventTable = 0;
  EXPECT_EQ(view->CountReportPages(100), 1);
}

TEST_F(PrintCount, BeginMakesThePrintFontAndEndPutsTheWindowBack) {
  AddTrace("/t/a.sor", 0);
  Paint();
  const plat::Size graph = view->GetGraphSize();
  view->m_bMaximizeOnInit = 0;
  plat::RecordingDc dc(600, true);
  plat::PrintInfo job;
  view->OnBeginPrinting(dc, &job);
  EXPECT_EQ(view->m_fontPrint.height, -100);
  EXPECT_EQ(view->m_fontPrint.weight, plat::FW_BOLD);
  EXPECT_EQ(view->m_fontPrint.faceName, "Arial");
  view->OnPrepareDC(dc, &job);  // a page maps the graph in 0.01 inch
  view->OnEndPrinting(dc, &job);
  EXPECT_EQ(view->GetMapMode(), plat::MM_TEXT);
  EXPECT_EQ(view->GetGraphSize(), graph);
  EXPECT_EQ(view->GetTotalSize(), graph);
  EXPECT_EQ(view->m_bMaximizeOnInit, 1);
}

}  // namespace

namespace {

// A Combined job whose first trace fills page 1 up to its last row or two:
// the second trace's heading is not left at the foot of page 1 without its
// rows, and page 2's first table line names the trace its rows belong to.
TEST_F(PrintCount, CombinedPagesKeepEachTracesHeadingWithItsRows) {
  options().nLayout = 2;
  options().nEventOption = 1;
  // Page 1 holds 19 table lines.
  for (int firstRows : {18, 17, 16}) {
    SCOPED_TRACE(testing::Message() << firstRows << " rows of the first trace");
    app->m_traceList.RemoveAll();
    ListTrace("/t/first.sor", firstRows);
    ListTrace("/t/second.sor", 10);
    doc->m_nEventCount = firstRows;
    ASSERT_EQ(PreparedPages(), 2);
    auto tableLines = [&](int page) {
      info.m_nCurPage = page;
      info.m_rectDraw = report::kDrawRect;
      auto dc = RecordingPage();
      view->OnPrint(*dc, &info);
      std::vector<std::string> lines;
      bool inTable = false;
      int y = 1;
      for (const plat::DrawCall& c : dc->CallsOf(plat::DrawCall::Op::TextOut)) {
        if (c.text.starts_with("Event Table")) inTable = true;
        if (!inTable || c.font.height != 12 || c.font.weight != 400 || c.pts[0].y == y) continue;
        y = c.pts[0].y;
        lines.push_back(c.text);
      }
      return lines;
    };
    const auto page1 = tableLines(1);
    const auto page2 = tableLines(2);
    ASSERT_FALSE(page2.empty());
    EXPECT_EQ(page2.front(), "EventTable second.sor");
    // The heading stands on page 1 only with at least two of its rows.
    const auto heading = std::find(page1.begin(), page1.end(), "EventTable second.sor");
    if (heading != page1.end()) EXPECT_GE(page1.end() - heading - 1, 2);
    else EXPECT_EQ(page2[1], "2") << "the second trace's first row (ListTrace numbers rows from index 1)";
  }
}

}  // namespace
