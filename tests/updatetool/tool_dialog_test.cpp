/*
 * Drives CUpdateToolDlg offscreen and checks its behaviour: scripted dialogs, scripted message
 * boxes, a replaced file-chooser or popup-menu handler and an instrument simulator mapped as COM1
 * stand in for the user and the instrument. Each test queues its steps with dialogs.Next() before
 * DoModal runs. The scripts are taken in the order the dialogs open, so the main dialog's script
 * comes first and any help or about box it opens takes the next one. A test that replaces a global
 * handler keeps the previous one and restores it after DoModal returns. Tests that need real
 * serial timing reset the fixture's time scale first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "platform/command_router.h"
#include "platform/filedialog.h"
#include "support/event_pump.h"
#include "tool_fixture.h"
#include "updatetool/update_tool_app.h"

namespace {

using namespace lumapull;
using simfix::InstrumentScript;
using simfix::InstrumentSimulator;

// Sends only a key press, synchronously through sendEvent, so any dialog the Return opens has run
// and ended before this returns.
void PressReturnIn(QWidget* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// Gives each test ToolTest's redirected config folder, temporary folder and scaled time-outs.
class ToolDialog : public tooltest::ToolTest {};

// The first dialog state: four ports with COM1 selected, both bars at 0, the OK button hidden but
// labelled "Help", a title bar without system menu, close or minimise buttons, and a system menu
// of an item with no text followed by the about item.
TEST_F(ToolDialog, StartsEmptyOnComOneWithHelpHiddenAndACaptionOnly) {
  ScriptedDialogs dialogs;
  dialogs.Next()
      .Do([](plat::Dialog& d) {
        EXPECT_EQ(d.ComboGetCount(IDC_COM_PORT), 4);
        // Index i holds "COM" followed by i + 1, so index 0 is COM1 and index 3 is COM4.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d.ComboGetLBText(IDC_COM_PORT, i), "COM" + std::to_string(i + 1));
        EXPECT_EQ(d.GetDlgItemText(IDC_COM_PORT), "COM1");
        EXPECT_EQ(d.ProgressGetPos(IDC_PROGRAM_PROGRESS), 0);
        EXPECT_EQ(d.ProgressGetPos(IDC_LANGUAGE_PROGRESS), 0);
        EXPECT_TRUE(d.GetDlgItem(plat::IDOK)->isHidden());
        EXPECT_EQ(d.GetDlgItemText(plat::IDOK), "Help");
        EXPECT_FALSE(d.GetDlgItem(plat::IDCANCEL)->isHidden());
        const Qt::WindowFlags f = d.window()->windowFlags();
        EXPECT_TRUE(f & Qt::WindowTitleHint);
        // The three hints are OR'd into one mask, so the test fails if any one of them is set.
        EXPECT_FALSE(f & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(d.window()->windowIcon().isNull());
        // ASSERT rather than EXPECT so the [0] and [1] reads below stay in range.
        ASSERT_EQ(d.SystemMenu().size(), 2u);
        EXPECT_TRUE(d.SystemMenu()[0].text.empty());
        EXPECT_EQ(d.SystemMenu()[1].text, "关于 Lumapull(&A)...");
        EXPECT_EQ(d.SystemMenu()[1].id, IDM_ABOUTBOX);
      })
      .Escape();
  // The script ends with Escape, so DoModal must report IDCANCEL.
  CUpdateToolDlg dlg;
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  // at() throws, and the test fails, if no dialog was recorded at all.
  const ScriptedDialogs::Shown& s = dialogs.shown().at(0);
  EXPECT_EQ(s.templateId, IDD_UPDATETOOL_DIALOG);
  EXPECT_EQ(s.caption, "OTDR Software & Language Update Tool");
  // Texts and selections are the values the dialog held when it ended; at() also fails if a
  // control was never recorded.
  for (int id : {IDC_PROGRAM_PATH, IDC_LANGUAGE_PATH, IDC_PROGRAM_STATUS, IDC_LANGUAGE_STATUS}) EXPECT_EQ(s.texts.at(id), "");
  EXPECT_EQ(s.selections.at(IDC_COM_PORT), 0);
}

// Return in the port combo or in either path field opens the help dialog once per press, and the
// main dialog keeps running afterwards.
TEST_F(ToolDialog, EnterInTheComboOrAPathOpensTheEmptyHelpAndTheDialogStays) {
  ScriptedDialogs dialogs;
  int helpShown = 0;
  // Builds one step per control; id is captured by value because the step runs later, while
  // helpShown is shared by reference.
  auto enterIn = [&](int id) {
    return [&, id](plat::Dialog& d) {
      d.GotoDlgCtrl(id);
      QWidget* w = d.GetDlgItem(id);
      // An editable combo takes its keys in its line edit; for the path fields qobject_cast gives
      // null and w stays the edit itself.
      if (auto* cb = qobject_cast<QComboBox*>(w)) w = cb->lineEdit();
      PressReturnIn(w);
      // The help dialog has already run and ended inside the synchronous send, so only the main
      // dialog can still be open here.
      EXPECT_FALSE(d.IsEnded());
      ++helpShown;
    };
  };
  // Three Returns in the main dialog, then Escape; the three help scripts queued below answer
  // those Returns in order.
  dialogs.Next().Do(enterIn(IDC_COM_PORT)).Do(enterIn(IDC_PROGRAM_PATH)).Do(enterIn(IDC_LANGUAGE_PATH)).Escape();
  for (int i = 0; i < 3; ++i) {
    dialogs.Next()
        .Do([](plat::Dialog& d) {
          EXPECT_EQ(d.GetDlgItemText(IDC_HELP_TEXT), "");
          EXPECT_EQ(d.GetDlgItemText(plat::IDOK), "Exit");
        })
        .Ok();
  }
  CUpdateToolDlg dlg;
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  // A nested dialog is recorded when it ends, before the main one.
  ASSERT_EQ(dialogs.shown().size(), 4u);
  // The first three records are the help dialogs, because each ended before the main one.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dialogs.shown()[i].templateId, IDD_HELP);
    EXPECT_EQ(dialogs.shown()[i].caption, "Quintaro Download Tool Help");
  }
  // helpShown rises only when a step runs to its end, so 3 shows that no step was cut short.
  EXPECT_EQ(helpShown, 3);
}

TEST_F(ToolDialog, ChoosersTakeAnyNameAndCancelChangesNothing) {
  std::vector<plat::FileDialogRequest> seen;
  std::vector<plat::FileDialogAnswer> answers = {
      {false, "", 0},
      {true, dir.path() + "/new.bin", 1},
      {true, dir.path() + "/typed", 1},  // no suffix is added
      {true, dir.path() + "/x.lang", 1},
  };
  // Each request is recorded and takes the front answer; the previous handler is kept to restore
  // after the dialog.
  plat::FileDialogHandler previous = plat::SetFileDialogHandler([&](const plat::FileDialogRequest& r) {
    seen.push_back(r);
    plat::FileDialogAnswer a = answers.front();
    answers.erase(answers.begin());
    return a;
  });
  ScriptedDialogs dialogs;
  std::vector<std::string> edits;
  // The path is read after the Cancel, after the second and third program clicks, and after the
  // language click.
  dialogs.Next()
      .Click(IDC_BROWSE_PROGRAM)
      .Do([&](plat::Dialog& d) { edits.push_back(d.GetDlgItemText(IDC_PROGRAM_PATH)); })
      .Click(IDC_BROWSE_PROGRAM)
      .Click(IDC_BROWSE_PROGRAM)
      .Do([&](plat::Dialog& d) { edits.push_back(d.GetDlgItemText(IDC_PROGRAM_PATH)); })
      .Click(IDC_BROWSE_LANGUAGE)
      .Do([&](plat::Dialog& d) { edits.push_back(d.GetDlgItemText(IDC_LANGUAGE_PATH)); })
      .Escape();
  CUpdateToolDlg dlg;
  // Starting from an empty path makes the Cancel's result, "", show that nothing changed.
  dlg.m_strProgramFile = "";
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  plat::SetFileDialogHandler(previous);
  EXPECT_EQ(edits, (std::vector<std::string>{"", dir.path() + "/typed", dir.path() + "/x.lang"}));
  // The last chosen paths stay in the members after the dialog ends with Escape.
  EXPECT_EQ(dlg.m_strProgramFile, dir.path() + "/typed");
  EXPECT_EQ(dlg.m_strLanguageFile, dir.path() + "/x.lang");
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen[0].open);
  // mustExist is false, so the chooser does not require an existing file.
  EXPECT_FALSE(seen[0].mustExist);
  EXPECT_EQ(seen[0].defaultExt, "*.bin");
  EXPECT_EQ(seen[0].flags, plat::OFN_HIDEREADONLY | plat::OFN_OVERWRITEPROMPT);
  ASSERT_EQ(seen[0].filters.size(), 1u);
  EXPECT_EQ(seen[0].filters[0].description, "Bin File(*.bin)");
  EXPECT_EQ(seen[0].filters[0].patterns, std::vector<std::string>{"*.bin"});
  // The third request was made while the path was new.bin from the second answer, so that is its
  // initial name.
  EXPECT_EQ(seen[2].fileName, dir.path() + "/new.bin");  // the current path is the initial name
  EXPECT_EQ(seen[3].defaultExt, "*.lang");
  EXPECT_FALSE(seen[3].mustExist);
  EXPECT_EQ(seen[3].filters.at(0).description, "Language File(*.lang)");
}

// Commands 16 and 0x1F each open the about box and 0x20 does not; the system menu, whose handler
// answers 16, opens a third, so three about scripts are queued and four dialogs are recorded.
TEST_F(ToolDialog, SystemCommandsOpenTheAboutBox) {
  // Any popup menu is answered with 16, whatever it offers.
  plat::PopupMenuHandler previous = plat::SetPopupMenuHandler([](const plat::PopupMenuRequest&) { return 16; });
  ScriptedDialogs dialogs;
  dialogs.Next()
      .Do([](plat::Dialog& d) {
        d.OnSysCommand(16);
        d.OnSysCommand(0x1F);
        d.OnSysCommand(0x20);  // default processing: nothing
        d.ShowSystemMenu(5, 5);
        EXPECT_FALSE(d.IsEnded());
      })
      .Escape();
  // Each of the three about boxes is closed with OK.
  for (int i = 0; i < 3; ++i) dialogs.Next().Ok();
  CUpdateToolDlg dlg;
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  plat::SetPopupMenuHandler(previous);
  ASSERT_EQ(dialogs.shown().size(), 4u);
  // The first record is the first about box, which ended before the main dialog did.
  const ScriptedDialogs::Shown& about = dialogs.shown()[0];
  EXPECT_EQ(about.templateId, IDD_ABOUTBOX);
  EXPECT_EQ(about.caption, "关于 Lumapull");
  EXPECT_EQ(about.texts.at(IDC_ABOUT_VERSION), "Lumapull 2.1 版");
  EXPECT_EQ(about.texts.at(IDC_ABOUT_LINE2), "");
  EXPECT_EQ(about.texts.at(plat::IDOK), "确定");
}

// While an upload runs both download buttons are disabled, a click or Enter on them starts
// nothing, and both come back once it ends.
TEST_F(ToolDialog, BothDownloadButtonsAreDisabledWhileAnUploadRuns) {
  scale.reset();  // real time: the instrument answers late, far inside the deadline
  // A 400 ms answer delay keeps the upload running long enough to see the disabled buttons.
  InstrumentSimulator sim({.answerDelayMs = 400, .progress = {{100, 0}}});
  // The simulator is reached through COM1, the dialog's default selection.
  sim.MapAs("COM1");
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
  CUpdateToolDlg dlg;
  // A 100-byte program, the size the status line reports afterwards.
  dlg.m_strProgramFile = Write("p.bin", tooltest::Pattern(100));
  dlg.m_strLanguageFile = Write("l.lang", tooltest::LanguageFile(7));
  dialogs.Next()
      .Click(IDC_DOWNLOAD_PROGRAM)
      .Do([&](plat::Dialog& d) {
        // Waits until the simulator has received the size, so the upload is surely under way
        // before the buttons are read.
        testsupport::PumpUntil([&] { return sim.SizeReceived(); });
        EXPECT_FALSE(d.IsWindowEnabled(IDC_DOWNLOAD_PROGRAM));
        EXPECT_FALSE(d.IsWindowEnabled(IDC_DOWNLOAD_LANGUAGE));
        EXPECT_TRUE(dlg.IsUploading());
      })
      .Click(IDC_DOWNLOAD_LANGUAGE)  // starts nothing
      .Do([&](plat::Dialog& d) {
        d.GotoDlgCtrl(IDC_DOWNLOAD_PROGRAM);
        d.PressEnter();  // a disabled button does nothing
        // The upload must end on its own before Escape; only then are the buttons checked again.
        testsupport::PumpUntil([&] { return !dlg.IsUploading(); });
        EXPECT_TRUE(d.IsWindowEnabled(IDC_DOWNLOAD_PROGRAM));
        EXPECT_TRUE(d.IsWindowEnabled(IDC_DOWNLOAD_LANGUAGE));
        EXPECT_EQ(d.GetDlgItemText(IDC_PROGRAM_STATUS), "Program Flash Ok!      File Size: 100 bytes");
      })
      .Escape();
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  sim.Stop();
  // One program upload with the whole body and nothing after it shows that the later clicks
  // started no second one.
  EXPECT_EQ(sim.kind(), InstrumentSimulator::Kind::Program);
  EXPECT_EQ(sim.body(), tooltest::Pattern(100));
  EXPECT_TRUE(sim.afterBody().empty());  // one password only
  // A successful upload shows no box at all.
  EXPECT_TRUE(boxes.seen().empty());
}

// Runs once for each download button, each time with a fresh simulator, dialog and scripts.
TEST_F(ToolDialog, ExitDuringAStalledUploadEndsAtOnceWithoutABoxAndFreesThePort) {
  scale.reset();  // the real 9 s size-echo wait: the exit must not wait for it
  for (int button : {IDC_DOWNLOAD_PROGRAM, IDC_DOWNLOAD_LANGUAGE}) {
    // Silence means the instrument never answers, so the upload stalls in its wait for the size
    // echo.
    InstrumentSimulator sim({.answer = InstrumentScript::Answer::Silence});
    sim.MapAs("COM1");
    ScriptedMessageBoxes boxes;
    ScriptedDialogs dialogs;
    // Held in a unique_ptr so the dialog can be destroyed while the simulator is still running.
    auto dlg = std::make_unique<CUpdateToolDlg>();
    dlg->m_strProgramFile = Write("p.bin", tooltest::Pattern(100));
    dlg->m_strLanguageFile = Write("l.lang", tooltest::LanguageFile(7));
    dialogs.Next().Click(button).Do([&](plat::Dialog&) {
      testsupport::PumpUntil([&] { return sim.SizeReceived(); });
    }).Escape();
    // The Escape must end the dialog at once with IDCANCEL rather than after the stalled wait.
    EXPECT_EQ(dlg->DoModal(), plat::IDCANCEL);
    EXPECT_FALSE(dlg->IsUploading());
    // The port is already released when DoModal returns, before the dialog is destroyed.
    EXPECT_TRUE(ptyfix::PortIsFree(sim.path()));
    // Delivers whatever the ended upload posted before the dialog is destroyed, so a late box
    // would show up below.
    QCoreApplication::processEvents();
    dlg.reset();
    EXPECT_TRUE(boxes.seen().empty());
    sim.Stop();
    // The stalled upload never sent the file body.
    EXPECT_TRUE(sim.body().empty());
  }
}

// No scripted dialog here: a 5 ms timer clicks the download button once the dialog is modal and
// sends Escape once the upload has finished.
TEST_F(ToolDialog, UploadsFromARealModalWindowThroughItsOwnEventLoop) {
  // No driver: the dialog's own loop runs the worker's window calls and box.
  InstrumentSimulator sim({.progress = {{101, 10}}});
  sim.MapAs("COM1");
  ScriptedMessageBoxes boxes;
  boxes.AcceptOk();
  CUpdateToolDlg dlg;
  dlg.m_strProgramFile = Write("p.bin", tooltest::Pattern(3000));
  QTimer poll;
  bool clicked = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Ticks before the dialog is shown modally are ignored.
    if (QApplication::activeModalWidget() == nullptr) return;
    if (!clicked) {
      clicked = true;
      dlg.Click(IDC_DOWNLOAD_PROGRAM);
    } else if (!dlg.IsUploading()) {
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(dlg.window(), &esc);
    }
  });
  poll.start(5);
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  poll.stop();
  sim.Stop();
  // The upload shows exactly one box, answered by AcceptOk, yet the whole 3000-byte body still
  // reaches the simulator.
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Write Chip Progress Information Read Timeout !"});
  EXPECT_EQ(sim.body(), tooltest::Pattern(3000));
  // The dialog's port is closed after the dialog ends.
  EXPECT_FALSE(dlg.m_hComPort.IsOpen());
}

// InitInstance runs the dialog and returns false; the dialog's result is kept in m_nLastResult.
TEST_F(ToolDialog, TheApplicationRunsTheDialogAndEnds) {
  ScriptedDialogs dialogs;
  dialogs.Next().Escape();
  CUpdateToolApp app;
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(app.m_nLastResult, plat::IDCANCEL);
  EXPECT_EQ(app.ExitInstance(), 0);
}

}  // namespace
