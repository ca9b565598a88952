// The print commands: batch lists and their page tables, and the ordinary
// commands that leave batch mode.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "document/app_globals.h"
#include "document/doc_dialogs.h"
#include "platform/command_router.h"
#include "print_support.h"
#include "resources/command_ids.h"
#include "support/pdf_reader.h"

namespace {


// Adds one helper to the shared print fixture: it runs the batch print command and reads back the
// page count that the command's print dialog announced.
class PrintCommands : public printtest::PrintTest {
protected:
  // Runs a batch command whose print dialog is cancelled; the pages it
  // announced.
  int BatchPagesAnnounced() {
    // The dialog is answered with cancel before the command runs, so only the announced maximum
    // page is recorded and nothing is printed.
    printing.CancelPrint();
    view->OnCmdMsg(ID_FILE_BATCH_PRINT);
    // -1 stands for "no dialog was shown", as happens when no file was chosen or the job has no
    // page.
    return printing.dialogs().empty() ? -1 : printing.dialogs().back().maxPage;
  }
};

TEST_F(PrintCommands, ABatchListGetsAPageTableOfItsValidFiles) {
  Trace("ten.sor", 10);
  Trace("thirty.sor", 30);
  Trace("hundred.sor", 100);
  SelectFiles({"ten.sor", "thirty.sor", "hundred.sor"});
  EXPECT_EQ(BatchPagesAnnounced(), 6);
  // Each entry is {file index, page within that file}. Ten events fit on one page, thirty take two
  // and a hundred take three, because the first page holds 19 table lines.
  const std::vector<BatchPage> want = {{0, 1}, {1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 3}};
  EXPECT_EQ(PageTable(), want);
  EXPECT_EQ(g_bBatchMode, 1);
  // The folder is kept with a trailing slash, so a listed name can be appended to it directly.
  EXPECT_EQ(g_strBatchFolder, dir.path() + "/");
  EXPECT_STREQ(g_batchFileNames[1], "thirty.sor");
}

TEST_F(PrintCommands, AnInvalidFileGetsNoPageButKeepsItsIndex) {
  Trace("ten.sor", 10);
  tracegen::WriteInvalidTrace(Path("broken.sor"));
  Trace("hundred.sor", 100);
  // A name is the file of exactly that name: "upper.sor" is not UPPER.SOR.
  Trace("UPPER.SOR", 30, "ft");
  // broken.sor does not read, gone.sor does not exist and upper.sor matches nothing, so indices 1,
  // 4 and 5 get no rows, while UPPER.SOR keeps index 3.
  SelectFiles({"ten.sor", "broken.sor", "hundred.sor", "UPPER.SOR", "gone.sor", "upper.sor"});
  EXPECT_EQ(BatchPagesAnnounced(), 6);
  const std::vector<BatchPage> want = {{0, 1}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}};
  EXPECT_EQ(PageTable(), want);
  EXPECT_STREQ(g_batchFileNames[3], "UPPER.SOR");
}

TEST_F(PrintCommands, NamesThatDifferOnlyInCaseAreTwoFilesAndEachPrintsItself) {
  Trace("Trace.SOR", 10);
  Trace("TRACE.sor", 100);
  // The first pass lists TRACE.sor alone as index 0. The second puts Trace.SOR in front, which
  // moves the same file to index 1.
  for (const bool both : {false, true}) {
    SCOPED_TRACE(both);
    std::vector<std::string> chosen = {"TRACE.sor"};
    if (both) chosen.insert(chosen.begin(), "Trace.SOR");
    SelectFiles(chosen);
    const std::vector<BatchPage> want =
        both ? std::vector<BatchPage>{{0, 1}, {1, 1}, {1, 2}, {1, 3}} : std::vector<BatchPage>{{0, 1}, {0, 2}, {0, 3}};
    EXPECT_EQ(BatchPagesAnnounced(), static_cast<int>(want.size()));
    EXPECT_EQ(PageTable(), want);
    // Each page reads the file chosen, with the events it holds.
    for (int page = 1; page <= static_cast<int>(want.size()); page += both ? 1 : 3) {
      const int file = want[static_cast<size_t>(page - 1)].nFile;
      auto dc = RecordingPage();
      info.m_nCurPage = page;
      view->OnPrint(*dc, &info);
      EXPECT_EQ(g_strBatchLoadedFile, Path(chosen[static_cast<size_t>(file)]));
      EXPECT_EQ(g_batchValues.m_nEventCount, chosen[static_cast<size_t>(file)] == "Trace.SOR" ? 10 : 100);
    }
  }
}

TEST_F(PrintCommands, CombinedWithoutTheTableGivesEveryListedFileOnePage) {
  Trace("ten.sor", 10);
  tracegen::WriteInvalidTrace(Path("broken.sor"));
  Trace("hundred.sor", 100);
  // Combined layout without the event table: each listed file gets one page, including the file
  // that does not read.
  options().nLayout = 2;
  options().bEventTable = 0;
  SelectFiles({"ten.sor", "broken.sor", "hundred.sor"});
  EXPECT_EQ(BatchPagesAnnounced(), 3);
  const std::vector<BatchPage> want = {{0, 1}, {1, 1}, {2, 1}};
  EXPECT_EQ(PageTable(), want);
}

TEST_F(PrintCommands, MultiTraceCountsTheListedFiles) {
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) names.push_back(plat::Format("f%d.sor", i));
  for (const std::string& n : names) Trace(n, 3);
  options().nLayout = 1;
  options().bEventTable = 0;
  options().nTracesPerPage = 1;
  SelectFiles(names);
  // Index 1 places four cells on a page, so ten files need three pages (4 + 4 + 2).
  EXPECT_EQ(BatchPagesAnnounced(), 3);
  EXPECT_EQ(g_nBatchFileCount, 10);
  EXPECT_EQ(g_nBatchPageCount, 3);
  EXPECT_EQ(view->m_traceTexts[9].strName, "f9.sor");
}

TEST_F(PrintCommands, CancellingSelectFilesChangesNothing) {
  g_bBatchMode = 0;
  g_nBatchPageCount = 2;
  g_batchPages[1] = {4, 1};
  // An empty selection stands for a cancelled file dialog. Neither batch command may touch the
  // page table seeded above.
  SelectFiles({});
  view->OnCmdMsg(ID_FILE_BATCH_PRINT);
  view->OnCmdMsg(ID_FILE_BATCH_PRINT_PREVIEW);
  EXPECT_EQ(g_bBatchMode, 0);
  EXPECT_EQ(g_nBatchPageCount, 2);
  EXPECT_EQ(g_batchPages[1].nFile, 4);
  EXPECT_TRUE(printing.dialogs().empty());
}

TEST_F(PrintCommands, AFileClaiming30000EventsIsCountedAsAFullTable) {
  const std::string path = Trace("claims.sor", 10);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The KeyEvents block: its name in the Map, then the block itself, whose
  // 16-bit count follows its name.
  const std::string name("KeyEvents\0", 10);
  // The name appears first in the Map, so searching again past that first hit finds the block
  // itself.
  const size_t block = bytes.find(name, bytes.find(name) + 1);
  ASSERT_NE(block, std::string::npos);
  // The 16-bit count follows the 10-byte name (its terminator included), low byte first.
  bytes[block + 10] = static_cast<char>(30000 & 0xFF);
  bytes[block + 11] = static_cast<char>(30000 >> 8);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  SelectFiles({"claims.sor"});
  // The claimed 30000 events announce as many pages as a 1000-row table.
  EXPECT_EQ(BatchPagesAnnounced(), EventTablePageCount(1000, 19));
}

TEST_F(PrintCommands, OrdinaryCommandsLeaveBatchMode) {
  Trace("hundred.sor", 100);
  SelectFiles({"hundred.sor"});
  EXPECT_EQ(BatchPagesAnnounced(), 3);
  // The current document's 20 rows exceed the 19 lines of page 1, which gives the two pages
  // checked below.
  doc->m_nEventCount = 20;
  for (int id : std::vector<int>{ID_FILE_PRINT, ID_FILE_PRINT_TRACE}) {
    g_bBatchMode = 1;
    printing.CancelPrint();
    view->OnCmdMsg(id);
    EXPECT_EQ(g_bBatchMode, 0);
    EXPECT_EQ(printing.dialogs().back().maxPage, 2);  // the current trace's pages
  }
  for (int id : std::vector<int>{ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_PREVIEW_TRACE}) {
    g_bBatchMode = 1;
    view->m_bMaximizeOnInit = 1;
    printing.Preview(20);
    view->OnCmdMsg(id);
    EXPECT_EQ(g_bBatchMode, 0);
    EXPECT_EQ(printing.previews().back().size(), 2u);
  }
  // Every queued dialog and preview answer was consumed by some command.
  EXPECT_EQ(printing.unanswered(), 0);
}

TEST_F(PrintCommands, AJobOfNoPageStartsNothing) {
  tracegen::WriteInvalidTrace(Path("broken.sor"));
  // Its only file does not read, so the job's page count is zero and neither command opens a
  // dialog or a preview.
  SelectFiles({"broken.sor"});
  view->OnCmdMsg(ID_FILE_BATCH_PRINT);
  view->OnCmdMsg(ID_FILE_BATCH_PRINT_PREVIEW);
  EXPECT_EQ(g_nBatchPageCount, 0);
  EXPECT_TRUE(printing.dialogs().empty());
  EXPECT_TRUE(printing.previews().empty());
}

TEST_F(PrintCommands, TheFilePrintCommandsAreAlwaysEnabled) {
  for (int id : std::vector<int>{ID_FILE_PRINT_SETUP, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_OPTION}) {
    plat::CmdUI ui(id);
    // Each command starts disabled, so the check shows that the update handler enables it.
    ui.Enable(false);
    EXPECT_TRUE(view->OnUpdateCmdUI(ui)) << id;
    EXPECT_TRUE(ui.enabled()) << id;
  }
}

}  // namespace

namespace {

TEST_F(PrintCommands, PrintOptionIsTheDialogOfCommand32852) {
  // The menu's command number travels from the trace window to its
  // document's Print Option; a cancelled dialog keeps the options.
  int shown = 0;
  // The stub changes the layout but returns cancel. The unchanged layout checked afterwards shows
  // the change was discarded.
  g_runPrintOptionDlg = [&](PrintOptions& o) {
    ++shown;
    o.nLayout = 2;
    return plat::IDCANCEL;
  };
  options().nLayout = 1;
  // The command is offered to the view, then the document, then the application.
  EXPECT_TRUE(plat::RouteCommand({view, doc.get(), app.get()}, 32852));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(options().nLayout, 1);
  // The hook is a global, so it is cleared here and later tests do not see it.
  g_runPrintOptionDlg = nullptr;
}

TEST_F(PrintCommands, PrintSetupIsTheApplicationsCommand) {
  printing.SetupTo(Path("setup.pdf"));
  // Print Setup is handled by the application object itself, and the setup count records that it
  // ran once.
  EXPECT_TRUE(app->OnCmdMsg(ID_FILE_PRINT_SETUP));
  EXPECT_EQ(printing.setups(), 1);
}

}  // namespace
