// The printed pages as the print loop asks for them: page scales and the
// choice of layout, batch pages read from their files (once per file, by
// exactly the name listed, with the file's unit, and a file that no longer
// reads), and where the Multi Trace cells of a page lie.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "report_fixture.h"
#include "support/scripted_boxes.h"
#include "support/sor_builder.h"
#include "support/trace_folder.h"
#include "support/trc_builder.h"
#include "uitext/ui_text_ids.h"

namespace {

using report::TextCalls;

bool HasTextStarting(const plat::RecordingDc& dc, const std::string& prefix) {
  for (const std::string& t : dc.Texts()) {
    if (t.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

class PrintLayouts : public report::ReportTest {
protected:
  // Lists the files by name in the batch list, one page table entry per
  // {file, page}, and switches batch mode on.
  void ListBatch(const std::vector<std::string>& names, const std::vector<BatchPage>& pages) {
    g_strBatchFolder = dir.path() + "/";
    for (size_t i = 0; i < names.size(); ++i) {
      std::snprintf(g_batchFileNames[i], kBatchFileNameSize, "%s", names[i].c_str());
    }
    g_nBatchFileCount = static_cast<int>(names.size());
    for (size_t p = 0; p < pages.size(); ++p) g_batchPages[p + 1] = pages[p];
    g_nBatchPageCount = static_cast<int>(pages.size());
    g_bBatchMode = 1;
  }

  std::unique_ptr<plat::RecordingDc> PrintPage(int page, plat::PrintInfo& job) {
    auto dc = RecordingPage();
    job.m_rectDraw = report::kDrawRect;
    job.m_nCurPage = page;
    view->OnPrint(*dc, &job);
    return dc;
  }
  std::unique_ptr<plat::RecordingDc> PrintPage(int page) { return PrintPage(page, info); }

  ~PrintLayouts() override {
    g_nBatchFileCount = 0;
    g_nBatchPageCount = 0;
    g_strBatchFolder.clear();
    std::memset(g_batchFileNames, 0, sizeof g_batchFileNames);
  }

  sorfix::TempDir dir;
};

TEST_F(PrintLayouts, PageScalesComeFromTheDrawRectangle) {
  AddTrace("/t/a.sor", 0);
  struct Case {
    plat::Rect draw;
    int right, scaleX, scaleY;
  } const cases[] = {
      {{0, 0, 779, -1136}, 779, 1, 1},
      {{0, 0, 1558, -2272}, 779, 1, 1},  // k = 2 halves the right edge
      {{0, 0, 2400, -3408}, 800, 1, 2},  // t = -2.5
      {{0, 0, 500, -1136}, 500, 1, 1},  // narrower than the page: k stays 1
      {{0, 0, 779, 1136}, 779, 1, -1},  // a bottom of 0 or more negates
      {{0, 0, 779, 0}, 779, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draw.right);
    auto dc = RecordingPage();
    info.m_rectDraw = c.draw;
    view->OnPrint(*dc, &info);
    EXPECT_EQ(info.m_rectDraw.right, c.right);
    EXPECT_EQ(view->m_nPrintScaleX, c.scaleX);
    EXPECT_EQ(view->m_nPrintScaleY, c.scaleY);
  }
}

TEST_F(PrintLayouts, LayoutChoosesThePage) {
  AddTrace("/t/a.sor", 0);
  doc->m_printOptions.strLogoPath = "/no/logo.bmp";
  for (int layout : {0, 1, 2, 3, -1}) {
    SCOPED_TRACE(layout);
    doc->m_printOptions.nLayout = layout;
    doc->m_printOptions.nTracesPerPage = 0;
    view->m_nPrintCellCount = 0;
    auto dc = PrintPage(1);
    EXPECT_EQ(dc->GetMapMode(), plat::MM_LOENGLISH);
    EXPECT_EQ(view->m_strLogoPath, "/no/logo.bmp");
    const bool page = layout >= 0 && layout <= 2;
    EXPECT_EQ(TextCalls(*dc, "OTDR Report").size(), page ? 1u : 0u);
    // Only the one-trace pages have a parameter block.
    EXPECT_EQ(HasTextStarting(*dc, "File : a.sor"), layout == 0 || layout == 2);
  }
}

TEST_F(PrintLayouts, BatchFileSpanningPagesIsReadOnce) {
  tracegen::WriteTraceWithEvents(dir.path() + "/thirty.sor", 30);
  ListBatch({"thirty.sor"}, {{0, 1}, {0, 2}});
  auto first = PrintPage(1);
  EXPECT_EQ(g_strBatchLoadedFile, dir.path() + "/thirty.sor");
  EXPECT_EQ(g_batchValues.m_nEventCount, 30);
  EXPECT_TRUE(HasTextStarting(*first, "File : thirty.sor"));
  // The second page needs no file: it prints rows 20 to 30 from the records.
  std::remove((dir.path() + "/thirty.sor").c_str());
  ScriptedMessageBoxes boxes;
  auto second = PrintPage(2);
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_EQ(TextCalls(*second, "30").size(), 1u);
  // A page beyond the table is empty.
  auto beyond = PrintPage(3);
  EXPECT_TRUE(beyond->calls().empty());

  // The same file listed twice in a row is read once too.
  tracegen::WriteTraceWithEvents(dir.path() + "/twice.sor", 4);
  ListBatch({"twice.sor", "twice.sor"}, {{0, 1}, {1, 1}});
  PrintPage(1);
  std::remove((dir.path() + "/twice.sor").c_str());
  PrintPage(2);
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_EQ(g_batchValues.m_nEventCount, 4);
}

// A batch page prints the cumulative losses saved with the file, as the
// trace window shows them when the file is opened (the sample's front echo
// makes the ones computed from the samples differ by several dB).
TEST_F(PrintLayouts, BatchPageTakesTheCumulativeLossesSavedWithTheFile) {
  const std::string path = dir.path() + "/sample.sor";
  ASSERT_TRUE(tracegen::WriteSampleLink(path));
  ListBatch({"sample.sor"}, {{0, 1}});
  PrintPage(1);
  ASSERT_EQ(g_batchValues.m_nEventCount, 6);
  for (int k = 1; k < 6; ++k) {
    const float stored = static_cast<float>(g_batchSorRecord.user.cumLoss[k] / 1000.0);
    EXPECT_NE(stored, 0.0f) << k;
    EXPECT_FLOAT_EQ(g_batchValues.m_events[k].fCumLoss, stored) << k;
  }
  EXPECT_NEAR(g_batchValues.m_events[1].fCumLoss, 0.16, 0.01);  // 0.8 km at 0.2 dB/km
}

TEST_F(PrintLayouts, BatchFileUnitAndKindFollowTheFile) {
  // Listed names are the files' own, in their own case.
  tracegen::WriteTraceWithEvents(dir.path() + "/FEET.SOR", 5, "ft");
  tracegen::WriteTraceWithEvents(dir.path() + "/miles.sor", 5, "mi");
  TrcFileParts parts = SampleTrcParts(3, 10);
  sorfix::WriteBytes(dir.path() + "/link.trc", BuildTrcFile(parts));
  ListBatch({"FEET.SOR", "miles.sor", "link.trc"}, {{0, 1}, {1, 1}, {2, 1}});

  auto feet = PrintPage(1);
  EXPECT_EQ(g_strUnitName, "kft");
  EXPECT_NEAR(g_dUnitFactor, 3.280839895, 1e-9);
  EXPECT_EQ(g_batchValues.m_nEventCount, 5);  // read and prepared as SR-4731
  EXPECT_TRUE(HasTextStarting(*feet, "Wavelength : "));
  EXPECT_TRUE(HasTextStarting(*feet, "Total Length:"));
  bool kft = false;
  for (const std::string& t : feet->Texts()) kft = kft || t.find("kft") != std::string::npos;
  EXPECT_TRUE(kft);

  PrintPage(2);
  EXPECT_EQ(g_strUnitName, "mi");
  PrintPage(3);
  // A .trc file is in kilometres, and the unit stays so after the job.
  EXPECT_EQ(g_strUnitName, "km");
  EXPECT_EQ(g_dUnitFactor, 1.0);
  EXPECT_EQ(g_nBatchLoadResult, 1);
  EXPECT_EQ(g_batchTrcRecord.eventCount, 3);
  EXPECT_EQ(g_batchValues.m_nPoints, 10);
}

TEST_F(PrintLayouts, UnreadableBatchFileKeepsItsPageAndReportsOncePerJob) {
  tracegen::WriteTraceWithEvents(dir.path() + "/good.sor", 10);
  tracegen::WriteTraceWithEvents(dir.path() + "/gone.sor", 12);
  ListBatch({"good.sor", "gone.sor", "good.sor"}, {{0, 1}, {1, 1}, {2, 1}});
  PrintPage(1);
  ASSERT_EQ(g_batchValues.m_nEventCount, 10);
  std::remove((dir.path() + "/gone.sor").c_str());

  ScriptedMessageBoxes boxes;
  boxes.AcceptOk(2);
  auto page = PrintPage(2);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, g_uiText[kTextCannotFindFile]);
  EXPECT_EQ(g_nBatchLoadResult, 0);
  // Nothing of the file before passes for this one's.
  EXPECT_EQ(g_batchValues.m_nEventCount, 0);
  EXPECT_EQ(g_batchValues.m_nPoints, 0);
  EXPECT_TRUE(HasTextStarting(*page, "File : gone.sor"));
  EXPECT_TRUE(HasTextStarting(*page, "Total Length:---.---"));

  // The next page is complete; a preview drawing the pages again does not
  // report the file again.
  auto next = PrintPage(3);
  EXPECT_EQ(g_batchValues.m_nEventCount, 10);
  for (int p = 1; p <= 3; ++p) PrintPage(p);
  EXPECT_EQ(boxes.seen().size(), 1u);

  // A new job reports it again.
  plat::PrintInfo job;
  job.SetMaxPage(3);
  PrintPage(2, job);
  EXPECT_EQ(boxes.seen().size(), 2u);
}

TEST_F(PrintLayouts, CombinedLayoutInBatchModePrintsTheBatchPage) {
  tracegen::WriteTraceWithEvents(dir.path() + "/ten.sor", 10);
  AddTrace("/t/current.sor", 0);
  ListBatch({"ten.sor"}, {{0, 1}});
  doc->m_printOptions.nLayout = 2;
  auto dc = PrintPage(1);
  EXPECT_TRUE(HasTextStarting(*dc, "File : ten.sor"));
  g_bBatchMode = 0;
  auto current = PrintPage(1);
  EXPECT_TRUE(HasTextStarting(*current, "File : current.sor"));
}

TEST_F(PrintLayouts, MultiTraceCellsOfAPage) {
  AddTrace("/t/a.sor", 0);
  doc->m_printOptions.nLayout = 1;
  doc->m_printOptions.nTracesPerPage = 3;  // 8 a page
  doc->m_printOptions.bShowMarker = 0;
  // Nine event-table parts: page 2 holds the ninth alone, in the first place.
  for (int c = 0; c < 9; ++c) {
    view->m_traceTexts[c] = TraceTextTable{};
    view->m_traceTexts[c].strName = "cell" + std::to_string(c);
  }
  view->m_nPrintCellCount = 9;
  auto page1 = PrintPage(1);
  EXPECT_EQ(view->m_bPrintShowMarker, 0);
  for (int c = 0; c < 9; ++c) {
    EXPECT_EQ(TextCalls(*page1, "Event Table  cell" + std::to_string(c)).size(), c < 8 ? 1u : 0u);
  }
  auto page2 = PrintPage(2);
  EXPECT_EQ(TextCalls(*page2, "Event Table  cell8").size(), 1u);
  EXPECT_EQ(view->m_nPanelLeft, 40);
  EXPECT_EQ(view->m_nPanelTop, -83);
  bool ruleAtOrigin = false;
  for (const plat::DrawCall& c : page2->CallsOf(plat::DrawCall::Op::LineTo)) {
    ruleAtOrigin = ruleAtOrigin || (c.pts[0] == plat::Point{40, -83} && c.pts[1] == plat::Point{40 + 339, -83});
  }
  EXPECT_TRUE(ruleAtOrigin);
  EXPECT_EQ(TextCalls(*page2, "OTDR Report").size(), 1u);
  EXPECT_TRUE(HasTextStarting(*page2, "2026-03-14 09:26:53"));

  // An index the dialog never set draws title and footer only.
  doc->m_printOptions.nTracesPerPage = -1;
  auto none = PrintPage(1);
  EXPECT_FALSE(HasTextStarting(*none, "Event Table"));
  EXPECT_EQ(TextCalls(*none, "OTDR Report").size(), 1u);
}

TEST_F(PrintLayouts, MultiTraceCellsAtFourAndSixAPage) {
  AddTrace("/t/a.sor", 0);
  doc->m_printOptions.nLayout = 1;
  doc->m_printOptions.bShowMarker = 0;
  struct Case {
    int index;
    std::vector<plat::Point> origins;
  } cases[] = {
      {1, {{40, -83}, {399, -83}, {40, -583}, {399, -583}}},
      {2, {{40, -83}, {399, -83}, {40, -413}, {399, -413}, {40, -763}, {399, -763}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    doc->m_printOptions.nTracesPerPage = c.index;
    const int n = static_cast<int>(c.origins.size());
    // One page and one cell more: the last cell opens page 2.
    for (int k = 0; k <= n; ++k) {
      view->m_traceTexts[k] = TraceTextTable{};
      view->m_traceTexts[k].strName = "cell" + std::to_string(k);
    }
    view->m_nPrintCellCount = n + 1;
    for (int page = 1; page <= 2; ++page) {
      auto dc = PrintPage(page);
      for (int k = 0; k <= n; ++k) {
        const auto heading = TextCalls(*dc, "Event Table  cell" + std::to_string(k));
        const bool here = (k < n) == (page == 1);
        ASSERT_EQ(heading.size(), here ? 1u : 0u) << k;
        if (!here) continue;
        const plat::Point origin = c.origins[static_cast<size_t>(page == 1 ? k : 0)];
        // Half the page's width less 100, in the cells' 7-unit font.
        EXPECT_EQ(heading[0].font.height, 7) << k;
        EXPECT_EQ(heading[0].pts[0].y, origin.y - 3) << k;
        dc->SelectFont(heading[0].font);
        EXPECT_EQ(heading[0].pts[0].x, origin.x + 339 / 2 - dc->GetTextExtent(heading[0].text).cx / 2) << k;
        bool rule = false;
        for (const plat::DrawCall& line : dc->CallsOf(plat::DrawCall::Op::LineTo))
          rule = rule || (line.pts[0] == origin && line.pts[1] == plat::Point{origin.x + 339, origin.y});
        EXPECT_TRUE(rule) << k;
      }
    }
  }
}

}  // namespace
