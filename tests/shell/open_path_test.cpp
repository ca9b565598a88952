// The open path and the open-trace list: File Open, Add Trace, File New,
// the limit of four, colour slots, re-opens, the stored unit, failed opens,
// ReloadTrace and the swaps.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <QWidget>

#include "document/sor_writer.h"
#include "platform/command_router.h"
#include "platform/recent_files.h"
#include "platform/registry.h"
#include "platform/textcodec.h"
#include "platform/window_title.h"
#include "resources/command_ids.h"
#include "shell/app_fixture.h"
#include "shell/trace_open_dialog.h"
#include "document/trace_preview.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

namespace {

using shelltest::AppTest;

class OpenPath : public AppTest {
protected:
  void SetUp() override { ASSERT_TRUE(Start()); }

  // The path is queued as the chooser's answer before the command runs, because the command asks
  // for its file while it runs; the test itself never shows a chooser.
  void FileOpen(const std::string& path) {
    dialogs.Choose(path);
    app->OnFileOpen();
  }
  void AddTrace(const std::string& path) {
    dialogs.Choose(path);
    app->OnAddTrace();
  }
  // An ASSERT inside a void helper only returns from the helper, so a failed store is reported but
  // the calling test goes on with whatever unit was stored before.
  void StoreUnit(const char* unit) { ASSERT_TRUE(plat::Registry::SetValue(kUnitKey, "Unit", unit)); }
  // Writes n default traces named from the stem and a counter: Files(3) gives t0.sor, t1.sor and
  // t2.sor, in that order.
  std::vector<std::string> Files(int n, const std::string& stem = "t") {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(WriteSor(stem + std::to_string(i) + ".sor"));
    return out;
  }
};

// File Open starts the list and three Add Traces fill it to four; a fifth file is then turned away
// by the limit.
TEST_F(OpenPath, FourTracesOpenAndAFifthIsRefused) {
  const std::vector<std::string> f = Files(5);
  FileOpen(f[0]);
  for (int i = 1; i < 4; ++i) AddTrace(f[i]);
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{f[0], f[1], f[2], f[3]}));
  EXPECT_EQ(ListSlots(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(g_nOpenTraceCount, 4);
  EXPECT_EQ(g_bOpenReplaces, 0);
  EXPECT_EQ(doc().m_strTraceName, f[3]);
  // The open order of each record matches its position, 0 to 3, because no trace was moved or
  // swapped.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(app->m_traceList.GetAt(i)->m_nTraceOpenOrder, i);
  // The tail record holds the same trace as the document.
  EXPECT_EQ(app->m_traceList.GetTail()->m_nPoints, doc().m_nPoints);
  EXPECT_GT(doc().m_nPoints, 0);

  EXPECT_FALSE(plat::CommandRouter::Query(ID_FILE_OPEN).enabled());
  EXPECT_FALSE(plat::CommandRouter::Query(ID_FILE_ADD_TRACE).enabled());
  // Past the limit they stay greyed too.
  g_nOpenTraceCount = 5;
  EXPECT_FALSE(plat::CommandRouter::Query(ID_FILE_OPEN).enabled());
  EXPECT_FALSE(plat::CommandRouter::Query(ID_FILE_ADD_TRACE).enabled());
  g_nOpenTraceCount = 4;

  // The refusal message is answered OK ahead of time; OpenDocumentFile returns null for the
  // refused file and leaves the list and the current trace on f[3].
  boxes.AcceptOk();
  EXPECT_EQ(app->OpenDocumentFile(f[4]), nullptr);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Open Max Trace is 4"});
  EXPECT_EQ(g_nOpenTraceCount, 4);
  EXPECT_EQ(ListPaths().back(), f[3]);
  EXPECT_EQ(doc().m_strTraceName, f[3]);
}

TEST_F(OpenPath, ARecentFileChosenAtFourTracesIsRefusedAndDropped) {
  const std::vector<std::string> f = Files(5);
  FileOpen(f[4]);
  FileOpen(f[0]);
  for (int i = 1; i < 4; ++i) AddTrace(f[i]);
  ASSERT_EQ(app->GetRecentFileList()->GetSize(), 4);
  // Entry 3 is the last entry of a list of four; the refused open removes it, so the list shrinks
  // from 4 to 3 and no entry equals it.
  const std::string oldest = (*app->GetRecentFileList())[3];
  boxes.AcceptOk();
  EXPECT_FALSE(app->OpenRecentFile(3));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Open Max Trace is 4"});
  EXPECT_EQ(app->GetRecentFileList()->GetSize(), 3);
  for (const std::string& e : app->GetRecentFileList()->entries()) EXPECT_NE(e, oldest);
}

TEST_F(OpenPath, FileOpenReplacesTheListAndAddTraceAddsToIt) {
  const std::vector<std::string> f = Files(4);
  FileOpen(f[0]);
  AddTrace(f[1]);
  AddTrace(f[2]);
  FileOpen(f[3]);
  EXPECT_EQ(ListPaths(), std::vector<std::string>{f[3]});
  // f[0], f[1] and f[2] took slots 0, 1 and 2, so f[3] gets slot 3 even though File Open emptied
  // the list before it joined.
  EXPECT_EQ(ListSlots(), std::vector<int>{3}) << "slots keep rotating when the list is emptied";
  EXPECT_EQ(g_nOpenTraceCount, 1);
  EXPECT_EQ(g_bOpenReplaces, 1);
  EXPECT_TRUE(app->m_bClearListOnOpen);
  EXPECT_EQ(g_bNewFileLoaded, 1);
  EXPECT_FALSE(app->m_bReadUnitFromRegistry);

  // While the last command was File Open, any other open replaces too.
  app->OpenDocumentFile(f[0]);
  EXPECT_EQ(ListPaths(), std::vector<std::string>{f[0]});
}

TEST_F(OpenPath, ColourSlotsRunOverTheWholeRunAndWrapAtSixteen) {
  const std::vector<std::string> f = Files(17);
  for (int i = 0; i < 17; ++i) {
    // File Open is refused at four traces: replace the list at three.
    if (i % 3 == 0) {
      // Opening on every third file keeps the list at three or fewer: i = 0 opens, 1 and 2 add, 3
      // opens again, and so on.
      FileOpen(f[i]);
    } else {
      AddTrace(f[i]);
    }
    const TraceRecord* tail = app->m_traceList.GetTail();
    ASSERT_EQ(tail->m_nSlot, i % 16) << i;
    EXPECT_EQ(tail->m_crSlot[tail->m_nSlot], kTraceSlotColours[i % 16]);
  }
  // Seventeen opens hand out slots 0 to 15 and then 0 again, which leaves the next slot at 1 (17
  // mod 16).
  EXPECT_EQ(g_nTraceSlot, 1);
}

TEST_F(OpenPath, AFileOpenedAgainMovesToTheTailWithItsSlotAndACaseTwinIsAnotherFile) {
  const std::string a = WriteSor("a.sor");
  const std::string b = WriteSor("b.sor");
  sorfix::FxdParams fx;
  fx.pointsPerPulse = {800};
  sorfix::Builder longer;
  longer.Gen().Sup().Fxd(fx).Data(sorfix::Ramp(800)).Key().User();
  // On a case-sensitive file system A.sor and a.sor are two files; the 800-point trace tells them
  // apart.
  const std::string twin = WriteSor("A.sor", longer);  // another file beside a.sor
  FileOpen(a);
  AddTrace(b);
  AddTrace(twin);
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{a, b, twin}));
  EXPECT_EQ(ListSlots(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(g_nOpenTraceCount, 3);
  EXPECT_EQ(doc().m_strTraceName, twin);
  EXPECT_EQ(doc().m_nPoints, 800) << "the file chosen, not its case twin";

  // The same file again, by its name or through a link: to the tail, its
  // colour kept, the count unchanged.
  AddTrace(a);
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{b, twin, a}));
  EXPECT_EQ(ListSlots(), (std::vector<int>{1, 2, 0}));
  const std::string link = Path("b-link.sor");
  // The link names b, so b's entry moves to the tail under the link's path and keeps slot 1. No
  // new slot is used, which is why the next slot stays at 3.
  ASSERT_EQ(::symlink(b.c_str(), link.c_str()), 0);
  AddTrace(link);
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{twin, a, link}));
  EXPECT_EQ(ListSlots(), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(g_nOpenTraceCount, 3);
  EXPECT_EQ(g_nTraceSlot, 3);
}

TEST_F(OpenPath, AReorderedListIsPutBackInOrderBeforeATraceJoins) {
  const std::vector<std::string> f = Files(4);
  FileOpen(f[0]);
  AddTrace(f[1]);
  AddTrace(f[2]);
  g_nSwapFirst = 0;
  g_nSwapSecond = 2;
  // Swapping the ends of a three-trace list reverses it and marks the list as swapped and out of
  // order.
  app->SwapTraces(0, 2);
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{f[2], f[1], f[0]}));
  EXPECT_EQ(g_bTracesSwapped, 1);
  EXPECT_EQ(g_bTracesInOrder, 0);

  // Joining a trace first restores the open order f[0], f[1], f[2] and clears both flags, then
  // appends f[3].
  AddTrace(f[3]);
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{f[0], f[1], f[2], f[3]}));
  EXPECT_EQ(g_bTracesSwapped, 0);
  EXPECT_EQ(g_bTracesInOrder, 1);

  // Positions outside the list change nothing.
  app->SwapTraces(1, 4);
  // Position 4 lies past the last index, 3, and -1 lies before 0, so neither swap moves anything
  // or sets the swapped flag.
  app->SwapTraces2(-1, 0);
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{f[0], f[1], f[2], f[3]}));
  EXPECT_EQ(g_bTracesSwapped, 0);
}

TEST_F(OpenPath, TheStoredUnitIsReadForEverySorFileAndATrcFileShowsInKm) {
  const std::string sor = WriteSor("a.sor");
  const std::string trc = WriteTrc("b.trc");
  struct Case {
    const char* stored;  // null: none stored
    std::string unit;
    double factor;
  } cases[] = {
      // Each case starts from the unit the one before left.
      {"kft", "kft", 3.280839895},
      {"m", "km", 1.0},  // unknown: km, never the kft factor under another name
      {"mi", "mi", 0.62137119},
      {nullptr, "km", 1.0},
      {"kft", "kft", 3.280839895},
      {"verylongvalue", "km", 1.0},  // does not fit the value buffer
      {"kft", "kft", 3.280839895},
      {"123456789", "km", 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(none)");
    // The void cast gives both branches of the conditional the same type, since StoreUnit returns
    // void; the result of the delete is discarded.
    c.stored ? StoreUnit(c.stored) : (void)plat::Registry::DeleteValue(kUnitKey, "Unit");
    FileOpen(sor);
    EXPECT_EQ(g_strUnitName, c.unit);
    EXPECT_DOUBLE_EQ(g_dUnitFactor, c.factor);
    // A file kind of 0 goes with .sor files and 1 with the .trc file, as the later checks show.
    EXPECT_EQ(g_nFileKind, 0);
  }

  StoreUnit("kft");
  FileOpen(trc);
  // The .trc file shows km even though kft is stored; adding the .sor file afterwards reads kft
  // again and sets the kind back to 0.
  EXPECT_EQ(g_strUnitName, "km");
  EXPECT_DOUBLE_EQ(g_dUnitFactor, 1.0);
  EXPECT_EQ(g_nFileKind, 1);
  AddTrace(sor);
  EXPECT_EQ(g_strUnitName, "kft");
  EXPECT_EQ(g_nFileKind, 0);
}

TEST_F(OpenPath, UntilTheFirstFileOpenEveryOpenReadsTheStoredUnit) {
  const std::string other = dir.Write("plain.dat", sorfix::Builder::Typical().Build());
  StoreUnit("mi");
  // Before any File Open, opening a file with the .dat ending still reads the stored unit, mi
  // here, and sets the kind to 0.
  ASSERT_NE(app->OpenDocumentFile(other), nullptr);
  EXPECT_EQ(g_strUnitName, "mi");
  EXPECT_EQ(g_nFileKind, 0);

  // After File Open only a .sor ending brings the stored unit back.
  FileOpen(WriteTrc("b.trc"));
  StoreUnit("kft");
  ASSERT_NE(app->OpenDocumentFile(other), nullptr);
  EXPECT_EQ(g_strUnitName, "km");
  EXPECT_EQ(g_nFileKind, 1) << "other endings keep the kind of the last file";
}

TEST_F(OpenPath, AFailedReadLeavesNoPhantomEntryAndTheDocumentOnTheCurrentTrace) {
  const std::string a = WriteSor("a.sor");
  const std::string b = WriteSor("b.sor");
  const std::string bad = WriteSor("bad.sor", sorfix::Builder::Typical().WrongChecksum());
  const std::string empty = dir.Write("empty.sor", {});
  FileOpen(a);
  AddTrace(b);
  const int points = doc().m_nPoints;

  // Declined checksum question, then an unreadable file.
  boxes.Answer(plat::IDNO).AcceptOk();
  AddTrace(bad);
  AddTrace(empty);
  // Both failures leave the list, its slots, the next slot and the recent list as b and a left
  // them, and the title and document stay on b.
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{g_uiText[kTextCrcWrongQuestion], "Read file failed !"}));
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(ListSlots(), (std::vector<int>{0, 1}));
  EXPECT_EQ(g_nOpenTraceCount, 2);
  EXPECT_EQ(g_nTraceSlot, 2);
  EXPECT_EQ(doc().m_strTraceName, b);
  EXPECT_EQ(doc().m_nPoints, points);
  EXPECT_GT(doc().m_nEventCount, 0);
  EXPECT_EQ(plat::MainWindowTitle(), "Lumavane - [" + b + "]");
  EXPECT_EQ(app->GetRecentFileList()->entries(), (std::vector<std::string>{b, a}));

  // File Open empties the list first: a failure there leaves the empty
  // document, not the old name over cleared records.
  boxes.AcceptOk();
  // Because File Open empties the list before it reads, a failed read here leaves no trace and an
  // empty document.
  FileOpen(empty);
  EXPECT_TRUE(app->m_traceList.IsEmpty());
  EXPECT_EQ(g_nOpenTraceCount, 0);
  EXPECT_FALSE(doc().HasTrace());
  EXPECT_EQ(doc().m_nEventCount, 0);
  EXPECT_EQ(doc().m_nPoints, 0);
}

TEST_F(OpenPath, AFailedReOpenPutsTheListedTraceBack) {
  const std::string a = WriteSor("a.sor");
  const std::string b = WriteSor("b.sor");
  FileOpen(a);
  AddTrace(b);
  // a is replaced on disk by bytes that no longer read.
  sorfix::WriteBytes(a, {});
  boxes.AcceptOk();
  // The failed re-open puts a back at its old position with slot 0 rather than moving it to the
  // tail, and the document stays on b.
  AddTrace(a);
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(ListSlots(), (std::vector<int>{0, 1}));
  EXPECT_EQ(g_nOpenTraceCount, 2);
  EXPECT_EQ(doc().m_strTraceName, b);
}

TEST_F(OpenPath, AWrongChecksumIsAskedAboutOnceAndTheTraceOpens) {
  const std::string bad = WriteSor("bad.sor", sorfix::Builder::Typical().WrongChecksum());
  boxes.Answer(plat::IDYES);
  FileOpen(bad);
  // Yes accepts the wrong checksum: exactly one box is shown and the trace loads with its points.
  EXPECT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(ListPaths(), std::vector<std::string>{bad});
  EXPECT_GT(app->m_traceList.GetTail()->m_nPoints, 0);
}

TEST_F(OpenPath, TheSavePromptCanStopTheOpen) {
  const std::string a = WriteSor("a.sor");
  const std::string b = WriteSor("b.sor");
  FileOpen(a);
  doc().SetModifiedFlag(true);

  // Cancel on the save question stops the open before anything is cleared, so a stays listed,
  // loaded and still modified.
  boxes.Answer(plat::IDCANCEL);
  FileOpen(b);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Save changes to a.sor?"});
  EXPECT_EQ(ListPaths(), std::vector<std::string>{a});
  EXPECT_EQ(doc().m_strTraceName, a);
  EXPECT_GT(doc().m_nEventCount, 0) << "nothing was cleared";
  EXPECT_TRUE(doc().IsModified());

  // No skips saving and lets the add go ahead; loading b then clears the modified flag.
  boxes.Answer(plat::IDNO);
  AddTrace(b);
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{a, b}));
  EXPECT_FALSE(doc().IsModified());
}

TEST_F(OpenPath, ANameWithoutEndingFindsItsSorOrTrcFile) {
  const std::string sor = WriteSor("one.sor");
  const std::string trc = WriteTrc("two.trc");
  // A path without an ending finds one.sor here and two.trc in the next step; three has neither
  // file, so the missing-file box appears and the current trace is read again.
  FileOpen(Path("one"));
  EXPECT_EQ(ListPaths(), std::vector<std::string>{sor});
  AddTrace(Path("two"));
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{sor, trc}));

  boxes.AcceptOk();
  AddTrace(Path("three"));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can't find file !"});
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{sor, trc}));
  EXPECT_EQ(doc().m_strTraceName, trc) << "the current trace is read again";
}

TEST_F(OpenPath, TheChoosersCarryTheirFilters) {
  // One Cancel is queued for each chooser, and seen() records the requests in the order they were
  // made: open, add and new.
  dialogs.Cancel().Cancel().Cancel();
  app->OnFileOpen();
  app->OnAddTrace();
  app->OnFileNew();
  ASSERT_EQ(dialogs.seen().size(), 3u);
  const auto& open = dialogs.seen()[0];
  ASSERT_EQ(open.filters.size(), 2u);
  EXPECT_EQ(open.filters[0].description, "OTDR Files(*.sor)");
  EXPECT_EQ(open.filters[0].patterns, std::vector<std::string>{"*.sor"});
  EXPECT_EQ(open.filters[1].description, "所有(*.*)");
  EXPECT_TRUE(open.extraWidget) << "the preview pane";
  ASSERT_EQ(dialogs.seen()[1].filters.size(), 1u);
  const auto& fresh = dialogs.seen()[2];
  EXPECT_EQ(fresh.title, "NEW OTDR");
  ASSERT_EQ(fresh.filters.size(), 1u);
  EXPECT_EQ(fresh.filters[0].description, "All Files (*.*)");
  // The create-prompt bit must be set in the New chooser's flags.
  EXPECT_NE(fresh.flags & plat::OFN_CREATEPROMPT, 0u);
  // A cancelled Add Trace has switched to adding all the same.
  EXPECT_FALSE(app->m_bClearListOnOpen);
  EXPECT_EQ(g_bOpenReplaces, 0);
}

TEST_F(OpenPath, TheTraceChooserPreviewsTheFileUnderTheCursor) {
  const std::string a = WriteSor("a.sor");
  CTraceFileDialog dlg("OTDR Files(*.sor)| *.sor||", 0);
  QWidget chooser;
  // The pane is built with the chooser as its parent; a change of selection fills it with the
  // file's preview.
  auto* pane = qobject_cast<QPlainTextEdit*>(dlg.request().extraWidget(&chooser));
  ASSERT_NE(pane, nullptr);
  dlg.request().onSelectionChanged(a);
  const std::string text = BuildPreviewText(a);
  ASSERT_FALSE(text.empty());
  // The preview text uses CRLF line ends, while the pane holds LF, so the expected text is
  // converted before the two are compared.
  EXPECT_EQ(pane->toPlainText().toStdString(), QString::fromStdString(text).replace("\r\n", "\n").toStdString());
  dlg.request().onSelectionChanged("");
  EXPECT_TRUE(pane->toPlainText().isEmpty()) << "a folder or nothing under the cursor";
}

TEST_F(OpenPath, FileNewCreatesTheFileAndOpensIt) {
  const std::string a = WriteSor("a.sor");
  AddTrace(a);
  const std::string fresh = Path("new.sor");
  boxes.AcceptOk();
  dialogs.Choose(fresh);
  app->OnFileNew();
  // File New creates a zero-byte file and then tries to open it; the read fails, and the list and
  // document stay on a.
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  // An empty file does not read; the list and the document stay on a.
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Read file failed !"});
  EXPECT_EQ(ListPaths(), std::vector<std::string>{a});
  EXPECT_EQ(doc().m_strTraceName, a);

  boxes.AcceptOk();
  // A folder that does not exist cannot hold the new file, so the last box reads CAN'T CREATE.
  dialogs.Choose(Path("no/such/folder/x.sor"));
  app->OnFileNew();
  EXPECT_EQ(boxes.texts().back(), "CAN'T CREATE");
}

TEST_F(OpenPath, ReloadTraceReReadsAListedTraceWithoutTouchingTheList) {
  const std::vector<std::string> f = Files(4);
  // Even while the last command was File Open the list stays as it is.
  FileOpen(f[0]);
  // The reopen flag is set only around each ReloadTrace call, so the Add Traces between the calls
  // run as ordinary opens.
  g_bReopenTrace = 1;
  app->ReloadTrace(f[0]);
  g_bReopenTrace = 0;
  EXPECT_EQ(ListPaths(), std::vector<std::string>{f[0]});

  for (int i = 1; i < 4; ++i) AddTrace(f[i]);
  const int slot = g_nTraceSlot;
  g_bReopenTrace = 1;
  app->ReloadTrace(f[1]);
  g_bReopenTrace = 0;
  // The reload succeeds with four traces listed; the list, the count and the next slot all stay as
  // they were.
  EXPECT_EQ(doc().m_strTraceName, f[1]) << "past the limit of four";
  EXPECT_GT(doc().m_nEventCount, 0);
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{f[0], f[1], f[2], f[3]}));
  EXPECT_EQ(g_nOpenTraceCount, 4);
  EXPECT_EQ(g_nTraceSlot, slot);
}

TEST_F(OpenPath, ACancelledReloadKeepsTheEditedRecordsWhole) {
  const std::string a = WriteSor("a.sor");
  FileOpen(a);
  const int events = doc().m_nEventCount;
  ASSERT_GT(events, 0);
  doc().SetModifiedFlag(true);
  g_bReopenTrace = 1;
  // Whether or not a reanalysis set the events, the question comes first.
  for (int valid : {1, 0}) {
    doc().m_bAnalysisParamsValid = valid;
    boxes.Answer(plat::IDCANCEL);
    EXPECT_FALSE(app->ReloadTrace(a));
    EXPECT_EQ(doc().m_nEventCount, events) << valid;
    EXPECT_NE(doc().m_sorRecord.fxd.groupIndex, 0) << valid;
    EXPECT_TRUE(doc().IsModified());
  }
  boxes.Answer(plat::IDNO);
  EXPECT_TRUE(app->ReloadTrace(a));
  // Three boxes for three reloads: each reload asks its question once, and No lets the last one go
  // ahead.
  EXPECT_EQ(boxes.seen().size(), 3u) << "asked once per reload";
  EXPECT_EQ(doc().m_nEventCount, events);
  g_bReopenTrace = 0;
}

TEST_F(OpenPath, TheScaleOfTheTraceShownBeforeIsKept) {
  const std::string a = WriteSor("a.sor");
  const std::string b = WriteSor("b.sor");
  FileOpen(a);
  const double range = doc().m_dRange;
  const int points = doc().m_nPoints;
  // As a dropped file or a recent file comes in: nothing cleared before.
  ASSERT_NE(app->OpenDocumentFile(b), nullptr);
  EXPECT_EQ(g_traceScale.strName, a);
  EXPECT_DOUBLE_EQ(g_traceScale.dRange, range);
  EXPECT_EQ(g_traceScale.nPoints, points);
  EXPECT_DOUBLE_EQ(g_traceScale.dGroupIndex, static_cast<double>(doc().m_sorRecord.fxd.groupIndex));
  EXPECT_EQ(g_traceScale.nDataSpacing, static_cast<int>(doc().m_sorRecord.fxd.dataSpacing[0]));
}

// Some instruments compute the checksum over every byte before it, not
// only the bytes before the "Cksum" name: their files are right and open
// without the question. A checksum right by neither range still asks, and
// No opens nothing.
TEST_F(OpenPath, AChecksumRightByEitherRangeOpensWithoutTheQuestion) {
  const std::string all = WriteSor("all.sor", sorfix::Builder::Typical().ChecksumOverAll());
  FileOpen(all);
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_EQ(doc().m_strTraceName, all);
  // No question was asked, so the accepted-checksum flag stays 0.
  EXPECT_EQ(doc().m_bCrcAccepted, 0);

  const std::string wrong = WriteSor("wrong.sor", sorfix::Builder::Typical().WrongChecksum());
  boxes.Answer(plat::IDNO);
  // No on the checksum question opens nothing: the document is not on wrong.sor and the list does
  // not hold it.
  FileOpen(wrong);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{g_uiText[kTextCrcWrongQuestion]});
  EXPECT_NE(doc().m_strTraceName, wrong);
  for (const std::string& listed : ListPaths()) EXPECT_NE(listed, wrong);
}

}  // namespace
