/*
 * Tests the upload command end to end: the settings dialog, the folder chooser, the dated upload
 * folder, the choice between the serial and the USB worker, and the progress dialog. Dialogs, the
 * folder chooser, the clock and the timers are all scripted. The fixture installs the command and
 * pins the local time, so every upload in a test derives the same folder name. Answers must be
 * queued before Upload or ReceiveTraceFiles runs, because the command shows its dialogs at once.
 * JoinWorker must run before a test checks what the worker left behind.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "document/upload_link.h"
#include "link/comm_settings_dlg.h"
#include "link/upload_command.h"
#include "link/upload_dlg.h"
#include "platform/fileio.h"
#include "platform/local_time.h"
#include "platform/qt_filedialog.h"
#include "platform/timer.h"
#include "support/pty_pair.h"
#include "support/qt_application.h"
#include "support/scripted_dialogs.h"
#include "support/usb_simulator.h"
#include "upload_fixture.h"

using C = CCommSettingsDlg;

namespace {

// Answers the folder chooser from a script.
class ScriptedFolders {
public:
  // Each request is recorded, then answered with the oldest queued answer. An empty queue fails
  // the test and returns the default-built answer, the same one Cancel queues.
  ScriptedFolders() {
    previous_ = plat::SetFolderDialogHandler([this](const plat::FolderDialogRequest& r) {
      seen.push_back(r);
      if (answers.empty()) {
        ADD_FAILURE() << "unscripted folder chooser";
        return plat::FolderDialogAnswer{};
      }
      plat::FolderDialogAnswer a = answers.front();
      answers.erase(answers.begin());
      return a;
    });
  }
  // Restores the handler that was in place before, so no other test sees the script. Answers still
  // queued here mean the command showed fewer choosers than the test expected.
  ~ScriptedFolders() {
    plat::SetFolderDialogHandler(previous_);
    EXPECT_TRUE(answers.empty()) << "folder chooser scripted but not shown";
  }
  // Answers are used first in, first out. The true flag marks a chosen folder.
  void Choose(const std::string& path) { answers.push_back({true, path}); }
  void Cancel() { answers.push_back({}); }
  std::vector<plat::FolderDialogRequest> seen;
  std::vector<plat::FolderDialogAnswer> answers;

private:
  // The handler replaced in the constructor, kept so the destructor can put it back.
  plat::FolderDialogHandler previous_;
};

}  // namespace

class UploadCommand : public UploadFixture {
protected:
  // The clock hook returns one fixed local time, and DatedFolder spells out the folder name the
  // command builds from it.
  UploadCommand() {
    InstallUploadCommand();
    plat::SetLocalTimeHook([] { return plat::LocalTime{2012, 3, 7, 14, 5, 9}; });
    ::rmdir(upload.c_str());  // the command makes its own folder
  }
  // Clearing the command pointer and the clock hook leaves later fixtures with neither.
  ~UploadCommand() override {
    plat::SetLocalTimeHook({});
    g_pfnUploadCommand = nullptr;
  }
  // The chosen parent plus the name built from the pinned clock, ending in a separator, as
  // m_strUploadDir holds it.
  std::string DatedFolder() const { return dir.path() + "/2012-03-07(y-m-d) 14-05-09/"; }

  // The progress dialog until the worker has ended, then OK.
  void FollowToTheEnd(std::string* finalText = nullptr) {
    // Queues the progress dialog's step. The timers are manual, so the dialog refreshes only when
    // the test advances them. Each pass sleeps 1 ms and advances one period, up to 20000 passes,
    // until OK is enabled. It then reads the status text and presses OK.
    dialogs.Next()
        .Do([this, finalText](plat::Dialog& d) {
          EXPECT_EQ(d.dialogTemplate().id, CUploadDlg::IDD);
          for (int k = 0; k < 20000 && !d.IsWindowEnabled(plat::IDOK); ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            timers.Advance(CUploadDlg::kTimerMs);
          }
          if (finalText) *finalText = d.GetDlgItemText(CUploadDlg::kIdStatus);
        })
        .Ok();
  }
  // Sends the menu command; the expectation checks that the document handled it.
  void Upload() { EXPECT_TRUE(doc->OnCmdMsg(ID_FILE_UPLOAD_TRACE)); }
  // No thread exists when the command ended before starting a worker, so the pointer is checked
  // first.
  void JoinWorker() {
    if (doc->m_pUploadThread) doc->m_pUploadThread->Join();
  }

  plat::ManualTimers timers;
  ScriptedDialogs dialogs;
  ScriptedFolders folders;
};

// A USB link greys the port, the RS232 label and every line setting. Choosing entry 1 of the link
// list (RS232) enables the port and its label.
TEST_F(UploadCommand, SettingsDialogOpensOnUsbWithThePortGreyed) {
  doc->m_uploadSettings.m_strLinkType = "RS232";
  doc->m_uploadSettings.m_strPort = "/dev/ttyUSB0";
  dialogs.Next()
      .Do([](plat::Dialog& d) {
        EXPECT_FALSE(d.IsWindowEnabled(C::kIdPort));
        EXPECT_FALSE(d.IsWindowEnabled(C::kIdRs232Label));
        for (int id : {C::kIdBaudRate, C::kIdDataBits, C::kIdParity, C::kIdStopBits, C::kIdBaudLabel,
                       C::kIdDataLabel, C::kIdParityLabel, C::kIdStopLabel})
          EXPECT_FALSE(d.IsWindowEnabled(id)) << id;
        EXPECT_TRUE(d.IsWindowEnabled(C::kIdPortLabel));
      })
      .Choose(C::kIdLinkType, 1)
      .Do([](plat::Dialog& d) {
        EXPECT_TRUE(d.IsWindowEnabled(C::kIdPort));
        EXPECT_TRUE(d.IsWindowEnabled(C::kIdRs232Label));
      })
      .Cancel();
  // Only the settings dialog is scripted. A second dialog or a folder chooser would fail the test.
  Upload();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  const auto& shown = dialogs.shown()[0];
  EXPECT_EQ(shown.templateId, C::IDD);
  EXPECT_EQ(shown.caption, "Communications Settings");
  EXPECT_EQ(shown.texts.at(C::kIdLinkType), "USB");
  EXPECT_EQ(shown.texts.at(C::kIdPort), "/dev/ttyUSB0");
  EXPECT_EQ(shown.texts.at(C::kIdBaudRate), "115200");
  EXPECT_EQ(shown.texts.at(C::kIdDataBits), "8");
  EXPECT_EQ(shown.texts.at(C::kIdParity), "NONE");
  EXPECT_EQ(shown.texts.at(C::kIdStopBits), "1");
  EXPECT_EQ(shown.texts.at(plat::IDOK), "OK");
  EXPECT_EQ(shown.texts.at(plat::IDCANCEL), "Cancel");
  // Cancel changes nothing and shows no folder chooser.
  EXPECT_EQ(doc->m_uploadSettings.m_strLinkType, "RS232");
  EXPECT_TRUE(folders.seen.empty());
}

// The port text is stored as typed, so "COM" is kept as "COM". The numeric fields keep only their
// leading digits: "96xy" gives 96, " 8 bits" gives 8, and "abc" or an empty text gives 0. Parity
// and stop bits are stored as list index 0.
TEST_F(UploadCommand, StoreBackTakesTextsExactlyAndLeadingDigits) {
  struct Row {
    const char* baud;
    const char* bits;
    int wantBaud, wantBits;
  } rows[] = {{"9600", "7", 9600, 7}, {"96xy", " 8 bits", 96, 8}, {"abc", "", 0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.baud);
    // Each row scripts a fresh settings dialog and a cancelled chooser. The settings are stored
    // even though the chooser is cancelled.
    dialogs.Next()
        .Choose(C::kIdLinkType, 1)
        .Type(C::kIdPort, "COM")  // not completed to "COM1"
        .Do([&r](plat::Dialog& d) {
          // The fields are greyed; only the program can change them.
          d.SetDlgItemText(C::kIdBaudRate, r.baud);
          d.SetDlgItemText(C::kIdDataBits, r.bits);
        })
        .Ok();
    folders.Cancel();
    Upload();
    EXPECT_EQ(doc->m_uploadSettings.m_strLinkType, "RS232");
    EXPECT_EQ(doc->m_uploadSettings.m_strPort, "COM");
    EXPECT_EQ(doc->m_uploadSettings.m_nBaudRate, r.wantBaud);
    EXPECT_EQ(doc->m_uploadSettings.m_nDataBits, r.wantBits);
    EXPECT_EQ(doc->m_uploadSettings.m_nParity, 0);
    EXPECT_EQ(doc->m_uploadSettings.m_nStopBits, 0);
    EXPECT_TRUE(doc->m_strUploadDir.empty()) << "a cancelled chooser leaves no folder";
  }
  // Only the first chooser request is checked for its title and start folder.
  EXPECT_EQ(folders.seen.at(0).title, "Select Directory");
  EXPECT_EQ(folders.seen.at(0).initialFolder, plat::GetCurrentDirectory());
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{});
}

// An OK on RS232 followed by a cancelled chooser still leaves the next settings dialog selecting
// entry 0.
TEST_F(UploadCommand, TheSettingsDialogReopensOnUsbAfterAnRs232Upload) {
  dialogs.Next().Choose(C::kIdLinkType, 1).Ok();
  folders.Cancel();
  Upload();
  dialogs.Next().Cancel();
  Upload();
  EXPECT_EQ(dialogs.shown()[1].selections.at(C::kIdLinkType), 0);
}

// The simulator reports zero files. The dated folder is built under the chosen parent without a
// doubled separator, and it is kept although nothing was stored.
TEST_F(UploadCommand, FolderFromTheClockAndTwoUploadsInOneSecond) {
  usbsim::Script s;
  s.count = 0;
  usbsim::Simulator sim(s);
  dialogs.Next().Ok();
  folders.Choose(dir.path() + "/");  // a trailing separator is not doubled
  std::string text;
  FollowToTheEnd(&text);
  Upload();
  EXPECT_EQ(doc->m_strUploadDir, DatedFolder());
  EXPECT_EQ(text, "There's No File In OTDR!");
  JoinWorker();
  EXPECT_TRUE(std::filesystem::is_directory(DatedFolder())) << "0 files keep the folder";

  // The same second again: the folder exists, the command ends silently.
  dialogs.Next().Ok();
  // The three dialogs are settings, progress and settings again. The second upload finds its
  // folder already there and ends before any progress dialog.
  folders.Choose(dir.path());
  Upload();
  EXPECT_EQ(dialogs.shown().size(), 3u);
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"2012-03-07(y-m-d) 14-05-09"}));
}

// ReceiveTraceFiles skips the settings dialog, so only the progress dialog is scripted. Only the
// exact text "RS232" picks the serial worker, which fails on the missing port and leaves the
// simulator unopened. "USB", "rs232" and the empty text all reach the simulator and its zero
// files.
TEST_F(UploadCommand, OnlyTheExactRs232ChoosesTheSerialWorker) {
  for (const char* link : {"RS232", "USB", "rs232", ""}) {
    SCOPED_TRACE(link);
    std::filesystem::remove_all(DatedFolder());
    usbsim::Script s;
    s.count = 0;
    usbsim::Simulator sim(s);
    doc->m_uploadSettings.m_strLinkType = link;
    doc->m_uploadSettings.m_strPort = dir.path() + "/no-such-port";
    folders.Choose(dir.path());
    std::string text;
    FollowToTheEnd(&text);
    doc->ReceiveTraceFiles();
    JoinWorker();
    const bool serial = std::string(link) == "RS232";
    EXPECT_EQ(sim.opened().empty(), serial);
    EXPECT_EQ(text, serial ? "Can't Open Port,Ensure the Port is Free!" : "There's No File In OTDR!");
  }
}

// Holding the slave port makes the serial worker's open fail with -4. The progress text goes
// straight to the open error, the dated folder does not exist, and the document's port handle is
// closed.
TEST_F(UploadCommand, AWorkerThatFailsAtOnceIsNeverShownConnecting) {
  ptyfix::PtyPair pty;
  ptyfix::ScopedConfigDir config;
  pty.MapAs("COM3");
  plat::SerialPort holder;  // the test holds the port
  ASSERT_TRUE(holder.Open(pty.slavePath()));
  doc->m_uploadSettings.m_strLinkType = "RS232";
  doc->m_uploadSettings.m_strPort = "COM3";
  folders.Choose(dir.path());
  std::string text;
  FollowToTheEnd(&text);
  doc->ReceiveTraceFiles();
  JoinWorker();
  EXPECT_EQ(text, "Can't Open Port,Ensure the Port is Free!");
  EXPECT_EQ(g_nUploadStatus.load(), -4);
  EXPECT_FALSE(std::filesystem::exists(DatedFolder()));
  EXPECT_FALSE(doc->m_hUploadPort.IsOpen());
}

// The script answers the count but never sends the header. The dialog step waits until the worker
// publishes index 0, then Escape closes the dialog while the worker keeps waiting.
TEST_F(UploadCommand, ASecondUploadIsRefusedAndTheDocumentStopsTheWorker) {
  usbsim::Script s;
  s.count = 1;
  s.silentReply = 1;  // the header never comes: the worker waits its 30 s
  s.files = {usbsim::OldFile("A.SOR", Body(kOldBodyLength))};
  usbsim::Simulator sim(s);
  folders.Choose(dir.path());
  dialogs.Next()
      .Do([this](plat::Dialog&) {
        while (g_nUploadIndex.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      })
      .Escape();  // the worker runs on
  doc->ReceiveTraceFiles();
  ASSERT_TRUE(doc->IsUploadRunning());

  // While the worker runs, the command is disabled and a second Upload shows nothing.
  plat::CmdUI ui(ID_FILE_UPLOAD_TRACE);
  ASSERT_TRUE(doc->OnUpdateCmdUI(ui));
  EXPECT_FALSE(ui.enabled());
  Upload();  // no settings dialog: none is scripted
  EXPECT_EQ(dialogs.shown().size(), 1u);

  doc.reset();  // asks the worker to stop and joins it
  EXPECT_EQ(g_nUploadStatus.load(), -3);
  EXPECT_FALSE(std::filesystem::exists(DatedFolder()));
  EXPECT_EQ(plat::usb::OpenHandleCount(), 0);
}

// With no worker the command is enabled. Without an installed command pointer, Upload shows
// nothing at all.
TEST_F(UploadCommand, EnabledWhenNoWorkerRunsAndSilentWithoutTheLink) {
  plat::CmdUI ui(ID_FILE_UPLOAD_TRACE);
  ASSERT_TRUE(doc->OnUpdateCmdUI(ui));
  EXPECT_TRUE(ui.enabled());
  g_pfnUploadCommand = nullptr;
  Upload();  // nothing scripted, nothing shown
  EXPECT_TRUE(dialogs.shown().empty());
}

// The folder is made before the thread starts, so a failed start leaves it empty and shows no
// progress dialog.
TEST_F(UploadCommand, AThreadThatCannotStartLeavesTheEmptyFolder) {
  folders.Choose(dir.path());
  plat::WorkerThread::FailNextStartForTest();
  doc->ReceiveTraceFiles();
  EXPECT_TRUE(std::filesystem::is_directory(DatedFolder()));
  EXPECT_TRUE(dialogs.shown().empty());
}
