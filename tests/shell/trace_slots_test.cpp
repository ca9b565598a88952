// The trace slots of the trace graph on the real program: File Open and
// Add Trace with .sor files in a temporary folder, choosing a slot, the
// colour bars under the slot buttons, closing and removing traces.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QToolBar>

#include <fstream>
#include <iterator>

#include "document/app_globals.h"
#include "graphview/otdr_display_view.h"
#include "platform/command_router.h"
#include "platform/msgbox.h"
#include "platform/numeric.h"
#include "resources/command_ids.h"
#include "shell/app_fixture.h"
#include "shell/child_frame.h"
#include "dialogs/remove_trace_dlg.h"
#include "shell/main_frame.h"
#include "support/scripted_dialogs.h"
#include "document/sor_reader.h"
#include "shell/table_view.h"

namespace {

using shelltest::AppTest;

// Each test first requires Start() to succeed; the ASSERT_TRUE in SetUp ends the test there, so no
// test body runs without the program up.
class TraceSlots : public AppTest {
protected:
  void SetUp() override { ASSERT_TRUE(Start()); }

  // Files of different lengths and spacings.
  std::vector<std::string> Files(int n) {
    // Trace i gets 2000 + 1000 * i points and a data spacing of 50000 + 25000 * i, so i = 2 gives
    // 4000 points at spacing 100000; no two files share a length or spacing, and the paths come
    // back in index order as t0.sor, t1.sor and so on.
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
      const int points = 2000 + 1000 * i;
      sorfix::FxdParams fx;
      fx.dataSpacing = {static_cast<uint32_t>(50000 + 25000 * i)};
      fx.pointsPerPulse = {static_cast<uint32_t>(points)};
      sorfix::Builder b;
      b.Gen().Sup().Fxd(fx).Data(sorfix::Ramp(points)).Key().User();
      std::string name = "t";
      name += std::to_string(i);
      name += ".sor";
      out.push_back(WriteSor(name, b));
    }
    return out;
  }
  // The path is queued for the next file chooser before the command runs, so each open or add
  // needs its own scripted choice.
  void FileOpen(const std::string& path) {
    dialogs.Choose(path);
    app->OnFileOpen();
  }
  void AddTrace(const std::string& path) {
    dialogs.Choose(path);
    app->OnAddTrace();
  }
  // Leaves four traces open, f[0] by File Open and f[1] to f[3] added in order; the vector must
  // hold at least four paths.
  void OpenFour(const std::vector<std::string>& f) {
    FileOpen(f[0]);
    for (int i = 1; i < 4; ++i) AddTrace(f[i]);
  }
  COtdrDisplayView* View() const { return g_pDisplayView; }
  // The idle pass: update handlers of the menus and the toolbar.
  void Idle() { app->GetMainFrame()->UpdateCommandUI(); }
  // Slot numbers start at 1: slot 3 queries the command ID_TRACE_SELECT_1 + 2.
  int Checked(int slot) { return plat::CommandRouter::Query(ID_TRACE_SELECT_1 + slot - 1).checked(); }
  bool Enabled(int id) { return plat::CommandRouter::Query(id).enabled(); }
  // The redraw flag is set before invalidating, and processing events makes the paint run now;
  // tests that need the legend or a drawn marker call this first.
  void Paint() {
    View()->m_bRedrawGraph = 1;
    View()->Invalidate();
    QApplication::processEvents();
  }
  // Empty when no colour bar sits under that slot's button.
  std::optional<plat::MainFrame::ToolbarMark> Bar(int slot) {
    return app->GetMainFrame()->GetToolbarMark(ID_TRACE_SELECT_1 + slot - 1);
  }
};

TEST_F(TraceSlots, FileOpenTurnsTheSlotsOffAndAddTraceChecksTheNewSlot) {
  const auto f = Files(4);
  FileOpen(f[0]);
  ASSERT_NE(View(), nullptr);
  // With one trace open, every slot button is disabled.
  for (int slot = 1; slot <= 4; ++slot) EXPECT_FALSE(Enabled(ID_TRACE_SELECT_1 + slot - 1)) << slot;
  // Index 3 holds slot 1, so calling the handler directly with a single trace leaves slot 1
  // unselected.
  View()->OnSelectTrace1();
  EXPECT_EQ(View()->m_bSlotSelected[3], 0);

  // A second trace enables slots 1 and 2 only and checks slot 2, the newest.
  AddTrace(f[1]);
  EXPECT_TRUE(Enabled(ID_TRACE_SELECT_1));
  EXPECT_TRUE(Enabled(ID_TRACE_SELECT_2));
  EXPECT_FALSE(Enabled(ID_TRACE_SELECT_3));
  EXPECT_EQ(Checked(2), 1);
  EXPECT_EQ(Checked(1), 0);
  // Stored for slots 4, 3, 2, 1.
  EXPECT_EQ(View()->m_bSlotSelected[2], 1);
}

TEST_F(TraceSlots, ChoosingASlotSwapsItsTraceToTheEndAndReadsItAgain) {
  const auto f = Files(4);
  OpenFour(f);
  Idle();
  ASSERT_EQ(Checked(4), 1);
  // Gives the second list entry, f[1], a level offset that must follow it into the view once slot
  // 2 is chosen.
  app->m_traceList.GetAt(1)->m_dLevelOffset = 1.5;
  // The paint fills m_nDrawnMarkerA, marker A's position as drawn on the outgoing trace.
  Paint();
  const int drawnA = View()->m_nDrawnMarkerA;
  const int oldPoints = doc().m_nPoints;
  const double oldRange = doc().m_dRange;

  // The list was f0 f1 f2 f3; slot 2, at index 1, trades places with the last entry, index 3,
  // giving f0 f3 f2 f1 and the swap indices 1 and 3 checked below.
  View()->OnSelectTrace2();
  // Marker A keeps its distance from the outgoing trace's scale.
  EXPECT_EQ(g_nMarkerAPos,
            plat::TruncToInt32(static_cast<double>(drawnA) / oldPoints * oldRange / doc().m_dRange * doc().m_nPoints));
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{f[0], f[3], f[2], f[1]}));
  EXPECT_EQ(doc().m_strTraceName, f[1]);
  EXPECT_EQ(g_bTracesSwapped, 1);
  EXPECT_EQ(g_nSwapFirst, 1);
  EXPECT_EQ(g_nSwapSecond, 3);
  EXPECT_EQ(g_bNewTraceSelected, 0);
  EXPECT_EQ(g_nOpenTraceCount, 4);
  // The offset set on f[1]'s entry now drives both the view and the document.
  EXPECT_DOUBLE_EQ(View()->m_dTraceOffset, 1.5);
  EXPECT_DOUBLE_EQ(doc().m_dSelectedOffset, 1.5);
  EXPECT_EQ(g_bReopenTrace, 0);
  Idle();
  EXPECT_EQ(Checked(2), 1);
  EXPECT_EQ(Checked(4), 0);

  // The selected slot again: nothing.
  View()->OnSelectTrace2();
  EXPECT_EQ(doc().m_strTraceName, f[1]);
  // Another: the swap is undone first.
  View()->OnSelectTrace1();
  // Undoing gives f0 f1 f2 f3 again, then slot 1 at index 0 trades with index 3: f3 f1 f2 f0, with
  // f0 shown.
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{f[3], f[1], f[2], f[0]}));
  EXPECT_EQ(doc().m_strTraceName, f[0]);
}

TEST_F(TraceSlots, OneTraceSelectsNothing) {
  const auto f = Files(2);
  FileOpen(f[0]);
  // Both flags are cleared by hand and SelectTrace(0) is called directly, so the check covers the
  // single-entry list itself rather than the slot handlers.
  g_bOpenReplaces = 0;
  View()->m_bSlotSelected[3] = 0;
  View()->SelectTrace(0);
  EXPECT_EQ(ListPaths(), std::vector<std::string>{f[0]});
  EXPECT_EQ(g_bTracesSwapped, 0);
}

TEST_F(TraceSlots, TheSlotHandlersDrawColourBarsAndSkipMissingLegendEntries) {
  const auto f = Files(3);
  FileOpen(f[0]);
  AddTrace(f[1]);
  AddTrace(f[2]);
  Paint();
  // Three traces give three legend entries; the loop pairs entry n with slot n and expects the
  // entry's colour and a bar line starting at y = 20.
  ASSERT_EQ(View()->m_traceLegend.size(), 3u);
  Idle();
  int i = 0;
  for (const auto& entry : View()->m_traceLegend) {
    const auto bar = Bar(++i);
    ASSERT_TRUE(bar) << i;
    EXPECT_EQ(bar->colour, entry.colour);
    EXPECT_EQ(bar->line.y1(), 20);
  }
  // Slot 4 holds no trace, so it has no bar.
  EXPECT_FALSE(Bar(4));

  // A legend shorter than the list (no paint since): no bar, no crash.
  View()->m_traceLegend.resize(1);
  Idle();
  EXPECT_TRUE(Bar(1));
  EXPECT_FALSE(Bar(2));
  EXPECT_FALSE(Bar(3));
  // File Open turns the slots and their bars off.
  FileOpen(f[0]);
  Idle();
  EXPECT_FALSE(Bar(1));
}

TEST_F(TraceSlots, CloseRemovesTheSelectedTraceOncePerToolbarUpdate) {
  const auto f = Files(4);
  OpenFour(f);
  Idle();
  // The list is now f0 f3 f2 f1, with f1 shown as slot 2.
  View()->OnSelectTrace2();
  Idle();
  // Closing removes f1, the shown trace, and leaves three entries.
  View()->CloseCurrentTrace();
  EXPECT_EQ(g_nOpenTraceCount, 3);
  EXPECT_EQ(app->m_traceList.Find(f[1]), -1);
  // The entry before it is read again, and the open path moves it to the
  // end with its colour.
  EXPECT_EQ(doc().m_strTraceName, f[0]);
  EXPECT_EQ(ListPaths().back(), f[0]);
  // Refused until the toolbar's next update.
  View()->CloseCurrentTrace();
  EXPECT_EQ(g_nOpenTraceCount, 3);
  Idle();
  EXPECT_EQ(Checked(3), 1) << "the re-read trace is the newest";
  // After the update pass a close is accepted again and leaves two traces.
  View()->CloseCurrentTrace();
  EXPECT_EQ(g_nOpenTraceCount, 2);
}

TEST_F(TraceSlots, ClosingTheLastTraceLeavesAnEmptyDocument) {
  const auto f = Files(1);
  FileOpen(f[0]);
  // Both values are set away from their defaults, so the checks below prove that closing the last
  // trace resets them.
  g_bMarkerEdited = 1;
  View()->m_zoomHistory = {1, 1, 2, 2};
  // Runs through the command router, as a menu would, rather than through the view handler.
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_CLOSE_CURRENT_TRACE));
  EXPECT_TRUE(app->m_traceList.IsEmpty());
  EXPECT_EQ(g_nOpenTraceCount, 0);
  EXPECT_EQ(doc().m_strTraceName, "space");
  EXPECT_EQ(app->m_pTraceFrame->GetWindowText(), "Trace");
  EXPECT_EQ(g_bMarkerEdited, 0);
  EXPECT_TRUE(View()->m_zoomHistory.empty());
  EXPECT_EQ(View()->m_dScrollX, 0.0);
  EXPECT_EQ(g_traceScale.dPixelsPerSample, 0.0);
  EXPECT_EQ(g_traceScale.dRange, 1.0);
  // Every byte of the document's file buffer must be zero after the close.
  bool zero = true;
  for (uint8_t b : doc().m_fileBuf) zero = zero && b == 0;
  EXPECT_TRUE(zero);
  EXPECT_EQ(doc().m_events[0].fLocation, 0.0f);
  EXPECT_EQ(doc().m_sorRecord.data.pointCount, 0);
  // With nothing open, the Close Trace command is disabled.
  EXPECT_FALSE(Enabled(ID_FILE_CLOSE_TRACE));
}

TEST_F(TraceSlots, AStaleSlotFlagAfterACancelledSaveIsHeldInsideTheList) {
  const auto f = Files(4);
  OpenFour(f);
  Idle();
  // Slot 1 and then slot 4: the first swap is undone and slot 4's trace already sits at the end,
  // so the list is f0 f1 f2 f3 again with f3 shown.
  View()->OnSelectTrace1();
  View()->OnSelectTrace4();
  Idle();
  ASSERT_EQ(View()->m_bSlotSelected[0], 1);  // slot 4
  ASSERT_EQ(g_bNewTraceSelected, 0);
  doc().SetModifiedFlag(true);
  // Cancel at the save question must leave the slot flags and the list as they were.
  boxes.Answer(plat::IDCANCEL);
  View()->CloseCurrentTrace();
  EXPECT_EQ(g_nOpenTraceCount, 4) << "Cancel closes nothing";
  Idle();
  EXPECT_EQ(View()->m_bSlotSelected[0], 1) << "slot 4 stays selected";
  // No discards the edit and closes f3, the slot 4 trace.
  boxes.Answer(plat::IDNO);
  View()->CloseCurrentTrace();
  EXPECT_EQ(g_nOpenTraceCount, 3);
  EXPECT_EQ(app->m_traceList.Find(f[3]), -1);
}

TEST_F(TraceSlots, RemoveTraceTakesTheCheckedTraceOut) {
  const auto f = Files(3);
  FileOpen(f[0]);
  AddTrace(f[1]);
  AddTrace(f[2]);
  Paint();
  Idle();
  ScriptedDialogs dlgs;
  // Ticks the dialog's first check box, which stands for the first list entry, f[0], then presses
  // OK.
  dlgs.Next().Check(CRemoveTraceDlg::kIdCheck0, 1).Ok();
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_TRACE_CLOSE_SELECTED));
  EXPECT_EQ(g_nOpenTraceCount, 2);
  EXPECT_EQ(app->m_traceList.Find(f[0]), -1);
  EXPECT_EQ(doc().m_strTraceName, f[2]);
  // A removal requests a full redraw of the graph.
  EXPECT_EQ(View()->m_bRedrawGraph, 1);
  // No menu, toolbar or key carries it.
  EXPECT_TRUE(app->GetMainFrame()->CommandActions(ID_TRACE_CLOSE_SELECTED).isEmpty());

  // The last two go: an empty document.
  Paint();
  // Each round paints first and ticks the first box again; after two more removals no trace is
  // left.
  dlgs.Next().Check(CRemoveTraceDlg::kIdCheck0, 1).Ok();
  View()->OnRemoveTrace();
  Paint();
  dlgs.Next().Check(CRemoveTraceDlg::kIdCheck0, 1).Ok();
  View()->OnRemoveTrace();
  EXPECT_EQ(g_nOpenTraceCount, 0);
  EXPECT_EQ(doc().m_strTraceName, "space");
  EXPECT_EQ(app->m_pTraceFrame->GetWindowText(), "Trace");
}

// ---- Unreadable traces ----

TEST_F(TraceSlots, AListedFileThatIsGoneLeavesTheListWithOneMessage) {
  const auto f = Files(3);
  FileOpen(f[0]);
  AddTrace(f[1]);
  AddTrace(f[2]);
  Idle();
  // f[0] is deleted from disk while it stays listed, so choosing its slot must fail to read it.
  ASSERT_EQ(::unlink(f[0].c_str()), 0);
  // OK is queued for the message box that the failed read raises.
  boxes.AcceptOk();
  View()->OnSelectTrace1();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can't find file !"});
  // Only the missing file leaves the list; f[2] stays shown.
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{f[1], f[2]}));
  EXPECT_EQ(g_nOpenTraceCount, 2);
  EXPECT_EQ(doc().m_strTraceName, f[2]) << "the trace that was current";
  EXPECT_GT(doc().m_nPoints, 0);
  Idle();
  EXPECT_TRUE(Enabled(ID_TRACE_SELECT_1));
  EXPECT_TRUE(Enabled(ID_TRACE_SELECT_2));
  // The checked button is the shown trace's, and Trace 1 now reaches f1.
  EXPECT_EQ(Checked(1), 0);
  EXPECT_EQ(Checked(2), 1);
  // Through the router, slot 1 now reaches f1.
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_TRACE_SELECT_1));
  EXPECT_EQ(doc().m_strTraceName, f[1]);
  Idle();
  EXPECT_EQ(Checked(1), 1);
  EXPECT_EQ(Checked(2), 0);

  // The last two gone: closing f2 shows f1, which cannot be read either.
  ASSERT_EQ(::unlink(f[1].c_str()), 0);
  // With both remaining files deleted, closing f[2] leads to an attempt to read f[1], which also
  // fails, so the document ends empty.
  ASSERT_EQ(::unlink(f[2].c_str()), 0);
  boxes.AcceptOk();
  View()->CloseCurrentTrace();
  EXPECT_EQ(boxes.texts().size(), 2u) << testing::PrintToString(boxes.texts());
  EXPECT_TRUE(app->m_traceList.IsEmpty());
  EXPECT_EQ(g_nOpenTraceCount, 0);
  EXPECT_EQ(doc().m_strTraceName, "space");
  EXPECT_EQ(doc().m_nPoints, 0);
}

// The Event Table keeps its menus' handler-less commands enabled, but the
// toolbar greys what the active window cannot do: the trace graph's slot
// and zoom buttons.
TEST_F(TraceSlots, TheTraceGraphsButtonsAreGreyWhileTheEventTableIsActive) {
  const auto f = Files(2);
  FileOpen(f[0]);
  AddTrace(f[1]);
  // Finds the toolbar action that carries a command id; a missing button is recorded as a test
  // failure and yields null.
  auto button = [&](int id) -> QAction* {
    for (QAction* a : app->GetMainFrame()->toolBar()->actions())
      if (plat::CommandRouter::CommandId(a) == id) return a;
    ADD_FAILURE() << "no toolbar button " << id;
    return nullptr;
  };
  const int graphButtons[] = {ID_TRACE_SELECT_1, ID_TRACE_SELECT_2, ID_VIEW_ZOOM_IN_H, ID_VIEW_ZOOM_IN_V};
  // Activating the Event Table makes it the active window, so the update pass greys the graph's
  // slot and zoom buttons.
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_WINDOW_EVENT_TABLE));
  Idle();
  for (int id : graphButtons) {
    QAction* a = button(id);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->isEnabled()) << id;
  }
  // Triggering the grey Trace 1 button changes nothing: f[1] stays shown.
  button(ID_TRACE_SELECT_1)->trigger();
  EXPECT_EQ(doc().m_strTraceName, f[1]);
  // Back on the trace graph, the same buttons are enabled again.
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_WINDOW_TRACE));
  Idle();
  for (int id : graphButtons) EXPECT_TRUE(button(id)->isEnabled()) << id;
}

TEST_F(TraceSlots, AFailedAddTraceKeepsTheChosenOrderTheCurrentTraceAndTheFlags) {
  const auto f = Files(3);
  // A zero-length file, which Add Trace cannot read.
  const std::string empty = dir.Write("empty.sor", {});
  FileOpen(f[0]);
  AddTrace(f[1]);
  AddTrace(f[2]);
  Idle();
  // Slot 1 swaps index 0 with the last entry, index 2, giving f2 f1 f0 with f0 shown.
  View()->OnSelectTrace1();
  Idle();
  ASSERT_EQ(ListPaths(), (std::vector<std::string>{f[2], f[1], f[0]}));
  ASSERT_EQ(doc().m_strTraceName, f[0]);
  // Recorded so the failed add can be shown to leave these flags untouched.
  const int traceOpened = g_bTraceOpened;
  const int newMarks = doc().m_bNewTraceMarks;
  // Accepts the message that the failed read raises.
  boxes.AcceptOk();
  AddTrace(empty);
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{f[2], f[1], f[0]}));
  EXPECT_EQ(g_bTracesSwapped, 1);
  EXPECT_EQ(doc().m_strTraceName, f[0]);
  EXPECT_EQ(g_bNewTraceSelected, 0);
  EXPECT_EQ(g_bTraceOpened, traceOpened);
  EXPECT_EQ(doc().m_bNewTraceMarks, newMarks);
  Idle();
  EXPECT_EQ(Checked(1), 1) << "slot 1 stays the chosen one";
  // A good file joins in the order the list had before the choice.
  AddTrace(WriteSor("t9.sor"));
  // The undone swap restores f0 f1 f2 before t9 is appended, so f0 is first again.
  EXPECT_EQ(ListPaths().front(), f[0]);
}

// ---- Leaving an edited trace ----

std::vector<uint8_t> Bytes(const std::string& path) {
  // Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parses the file image with ReadSorImage and returns its key event count, or -1 when the image
// cannot be read, so a test can tell a written edit from an unreadable file.
int KeyEventsOnDisk(const std::string& path) {
  const std::vector<uint8_t> bytes = Bytes(path);
  SorRecord rec{};
  SorReadFlags flags{};
  if (!ReadSorImage(bytes.data(), static_cast<uint32_t>(bytes.size()), rec, flags)) return -1;
  return rec.key.eventCount;
}

// Sets up the state in which leaving a trace raises the save question: b is shown and modified,
// with one event fewer than its file.
class LeaveEdited : public TraceSlots {
protected:
  enum Command { kSelectTrace1, kClose, kRemoveOther };
  // a.sor then b.sor, and one event of b deleted through the event table.
  void OpenAndEdit(const std::string& tag) {
    // The tag prefixes both file names, so each round writes its own pair of files.
    a = WriteSor(tag + "a.sor");
    b = WriteSor(tag + "b.sor");
    // b's bytes before the edit, compared after No or Cancel.
    original = Bytes(b);
    FileOpen(a);
    AddTrace(b);
    Idle();
    COtdrTableView* table = app->EventTableView();
    ASSERT_NE(table, nullptr);
    // events is the count before the deletion; afterwards the document holds events - 1 and is
    // marked modified.
    events = doc().m_nEventCount;
    table->ClickItem(1);
    // Yes answers the table's delete confirmation.
    boxes.Answer(plat::IDYES);
    table->OnDeleteEvent();
    ASSERT_EQ(doc().m_nEventCount, events - 1);
    ASSERT_TRUE(doc().IsModified());
  }
  void Run(Command c) {
    switch (c) {
      case kSelectTrace1: View()->OnSelectTrace1(); break;
      case kClose: View()->CloseCurrentTrace(); break;
      // Paints first, then ticks the first box of the Remove Trace dialog, so a.sor goes while b
      // stays shown.
      case kRemoveOther: {
        Paint();
        ScriptedDialogs dlgs;
        dlgs.Next().Check(CRemoveTraceDlg::kIdCheck0, 1).Ok();  // a.sor
        View()->OnRemoveTrace();
        break;
      }
    }
  }
  // The paths of the current round's two traces.
  std::string a, b;
  std::vector<uint8_t> original;
  int events = 0;
};

TEST_F(LeaveEdited, TheSaveQuestionComesWithTheEditWholeAndTheFileKeepsTheEditOrItsBytes) {
  const struct {
    Command command;
    int answer;
  } cases[] = {{kSelectTrace1, plat::IDYES}, {kSelectTrace1, plat::IDNO}, {kClose, plat::IDYES},
               {kClose, plat::IDNO},         {kRemoveOther, plat::IDYES}, {kRemoveOther, plat::IDNO}};
  // n gives each round its own tag, c0 to c5, since every case opens fresh files.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "command " << c.command << " answer " << c.answer);
    ASSERT_NO_FATAL_FAILURE(OpenAndEdit("c" + std::to_string(n++)));
    boxes.Answer(c.answer);
    Run(c.command);
    // The question names b by its file name only, the part after the last slash.
    ASSERT_EQ(boxes.seen().back().text, "Save changes to " + b.substr(b.rfind('/') + 1) + "?");
    EXPECT_FALSE(doc().IsModified());
    // Yes must write the edit, one key event fewer; No must leave b's bytes exactly as they were.
    if (c.answer == plat::IDYES) {
      EXPECT_EQ(KeyEventsOnDisk(b), events - 1) << "the edited trace, not an emptied one";
    } else {
      EXPECT_EQ(Bytes(b), original);
    }
    if (c.command == kRemoveOther) {
      // b stays current and is read back from its file.
      EXPECT_EQ(doc().m_strTraceName, b);
      EXPECT_EQ(doc().m_nEventCount, c.answer == plat::IDYES ? events - 1 : events);
    }
  }
}

TEST_F(LeaveEdited, ACancelledSelectTraceChangesNothing) {
  OpenAndEdit("");
  // Cancel at the save question: nothing about b, the list or the file may change.
  boxes.Answer(plat::IDCANCEL);
  View()->OnSelectTrace1();
  EXPECT_EQ(Bytes(b), original);
  EXPECT_EQ(doc().m_strTraceName, b);
  EXPECT_EQ(doc().GetPathName(), b);
  EXPECT_EQ(doc().m_nEventCount, events - 1);
  EXPECT_EQ(doc().m_sorRecord.key.eventCount, events - 1);
  EXPECT_TRUE(doc().IsModified());
  EXPECT_EQ(app->EventTableView()->GetItemCount(), events - 1);
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{a, b})) << "b is still the list's current trace";
  EXPECT_EQ(g_nOpenTraceCount, 2);
  // A later save writes the edit, not cleared records.
  ASSERT_TRUE(doc().OnSaveDocument(b));
  EXPECT_EQ(KeyEventsOnDisk(b), events - 1);
}

// The trace graph asks the save question before it changes its slot flags
// or the list.
TEST_F(LeaveEdited, ACancelledCloseOrRemoveChangesNothingAndTrace1AsksAgain) {
  // The enum values give the tags x1 for kClose and x2 for kRemoveOther.
  for (Command c : {kClose, kRemoveOther}) {
    SCOPED_TRACE(c);
    ASSERT_NO_FATAL_FAILURE(OpenAndEdit("x" + std::to_string(c)));
    boxes.Answer(plat::IDCANCEL);
    Run(c);
    EXPECT_EQ(ListPaths(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(g_nOpenTraceCount, 2);
    EXPECT_EQ(doc().m_strTraceName, b);
    EXPECT_EQ(doc().m_nEventCount, events - 1);
    EXPECT_TRUE(doc().IsModified());
    EXPECT_EQ(Bytes(b), original);
    doc().SetModifiedFlag(false);  // the next round opens without a question
  }

  // Open, add a second trace, delete an event, Trace 1: Cancel, then Yes.
  ASSERT_NO_FATAL_FAILURE(OpenAndEdit("s"));
  // Cancel first: b stays shown, slot 2 stays checked and the file is untouched; then Yes saves b
  // and lets slot 1 show a.
  boxes.Answer(plat::IDCANCEL);
  View()->OnSelectTrace1();
  Idle();
  EXPECT_EQ(doc().m_strTraceName, b);
  EXPECT_EQ(app->EventTableView()->GetItemCount(), events - 1);
  EXPECT_EQ(Checked(2), 1);
  EXPECT_EQ(Bytes(b), original);
  boxes.Answer(plat::IDYES);
  View()->OnSelectTrace1();
  Idle();
  EXPECT_EQ(doc().m_strTraceName, a);
  EXPECT_EQ(app->EventTableView()->GetItemCount(), events);
  EXPECT_EQ(KeyEventsOnDisk(b), events - 1);
  EXPECT_EQ(Checked(1), 1);
}

}  // namespace
