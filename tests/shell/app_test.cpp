// The application object: start-up with and without a file, the
// registration switches, the hand-over between two instances, the Window
// menu, the About box and the end of the run.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMdiArea>

#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/command_router.h"
#include "platform/recent_files.h"
#include "platform/registry.h"
#include "platform/single_instance.h"
#include "platform/window_title.h"
#include "resources/command_ids.h"
#include "shell/analysis_dlg.h"
#include "shell/app_fixture.h"
#include "shell/child_frame.h"
#include "shell/info_frames.h"
#include "shell/main_frame.h"
#include "shell/modify_event_dlg.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_printing.h"
#include "support/scripted_select_files.h"
#include "support/trace_folder.h"

namespace {

using shelltest::AppTest;

template <class F>
bool PumpUntil(F done) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 20000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

std::vector<plat::ChildFrame*> Frames(const COtdrApp& app) {
  return {app.m_pTraceFrame, app.m_pEventTableFrame, app.m_pParamFrame, app.m_pMarkerInfoFrame,
          app.m_pTotalFiberFrame};
}

// ---- Start-up ----

TEST_F(AppTest, StartWithoutAFileShowsTheFiveWindowsOnTheEmptyDocument) {
  ASSERT_TRUE(Start());
  ASSERT_NE(app->GetOtdrMainFrame(), nullptr);
  EXPECT_TRUE(app->GetMainFrame()->isVisible());
  for (plat::ChildFrame* f : Frames(*app)) {
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
  }
  EXPECT_EQ(app->GetMainFrame()->MDIGetActive(), app->m_pTraceFrame);
  EXPECT_EQ(app->GetMainFrame()->CurrentMenuId(), 249);
  EXPECT_TRUE(app->m_traceList.IsEmpty());
  EXPECT_EQ(g_nOpenTraceCount, 0);
  EXPECT_EQ(app->GetRecentFileList()->GetSize(), 0);
  EXPECT_EQ(doc().m_strTraceName, "");
  EXPECT_EQ(plat::MainWindowTitle(), "Lumavane - []");
  EXPECT_EQ(app->m_strCmdLine, "");
  EXPECT_EQ(g_nMaxExtentX, 72767);
  // Nothing to add events to or reanalyse.
  EXPECT_FALSE(plat::CommandRouter::Query(ID_EDIT_ADD_EVENT).enabled());
  EXPECT_FALSE(plat::CommandRouter::Query(ID_OTDR_REANALYSIS).enabled());
  EXPECT_TRUE(plat::CommandRouter::Query(ID_FILE_OPEN).enabled());
}

TEST_F(AppTest, StartWithACommandLineFileOpensIt) {
  const std::string plain = WriteSor("a.sor");
  const std::string blank = WriteSor("my trace.sor");
  struct Case {
    std::vector<std::string> args;
    std::string opened;
  } cases[] = {
      {{plain}, plain},
      {{"\"" + plain + "\""}, plain},
      // The shell splits a name with a blank; the line joins it again.
      {{Path("my"), "trace.sor"}, blank},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened);
    ASSERT_TRUE(Start(c.args));
    EXPECT_EQ(ListPaths(), std::vector<std::string>{c.opened});
    EXPECT_EQ(doc().m_strTraceName, c.opened);
    EXPECT_EQ(plat::MainWindowTitle(), "Lumavane - [" + c.opened + "]");
    EXPECT_EQ(app->GetRecentFileList()->entries(), std::vector<std::string>{c.opened});
    for (plat::ChildFrame* f : Frames(*app)) EXPECT_NE(f, nullptr);
    app.reset();
    FlushDeletes();
    shelltest::ResetOpenGlobals();
  }
}

TEST_F(AppTest, AMissingCommandLineFileIsReportedAndTheProgramRunsOn) {
  boxes.AcceptOk();
  ASSERT_TRUE(Start({Path("gone.sor")}));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can't find file !"});
  EXPECT_TRUE(app->m_traceList.IsEmpty());
  EXPECT_EQ(g_nOpenTraceCount, 0);
  EXPECT_FALSE(doc().HasTrace());
  EXPECT_EQ(app->GetRecentFileList()->GetSize(), 0);
  // The open ended before the windows: the main frame shows its own menu,
  // from which File Open goes on.
  EXPECT_TRUE(app->GetMainFrame()->isVisible());
  EXPECT_EQ(app->GetMainFrame()->CurrentMenuId(), 128);
  EXPECT_TRUE(plat::CommandRouter::Query(ID_FILE_OPEN).enabled());
}

// ---- Registration switches ----

TEST_F(AppTest, RegistrationSwitchesWriteOrRemoveTheAppIdAndEndWithoutAWindow) {
  plat::Registry::SetValue("HKEY_CLASSES_ROOT\\AppID\\Other", "AppID", "{x}");

  for (const char* sw : {"/RegServer", "-regserver", "/REGSERVER"}) {
    SCOPED_TRACE(sw);
    EXPECT_FALSE(Start({sw}));
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_FALSE(app->m_bATLInited);
    EXPECT_EQ(plat::Registry::GetValue(kAppIdKey, "@"), "Lumavane");
    EXPECT_EQ(plat::Registry::GetValue(kAppExeKey, "AppID"), kAppId);
    app.reset();
  }

  EXPECT_FALSE(Start({"-UnregServer"}));
  EXPECT_EQ(app->GetMainFrame(), nullptr);
  EXPECT_FALSE(plat::Registry::KeyExists(kAppIdKey));
  EXPECT_FALSE(plat::Registry::KeyExists(kAppExeKey));
  EXPECT_EQ(plat::Registry::GetValue("HKEY_CLASSES_ROOT\\AppID\\Other", "AppID"), "{x}") << "AppID itself stays";
}

TEST_F(AppTest, ASwitchFollowedByMoreIsNoSwitchAndTheLineIsOpenedAsAFile) {
  boxes.AcceptOk();
  ASSERT_TRUE(Start({"/REGSERVER", "x"}));
  EXPECT_TRUE(app->m_bATLInited);
  EXPECT_NE(app->GetMainFrame(), nullptr);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can't find file !"});
  EXPECT_FALSE(plat::Registry::KeyExists(kAppIdKey));
}

// A path that opens a quote and never closes it loses its first and its
// last character all the same.
TEST_F(AppTest, AStartWithAnUnclosedQuoteOpensThePathLessItsLastCharacter) {
  const std::string a = WriteSor("a.so");
  ASSERT_TRUE(Start({"\"" + a + "r"}));
  EXPECT_EQ(ListPaths(), std::vector<std::string>{a});
  EXPECT_EQ(doc().m_strTraceName, a);
}

// ---- Hand-over ----

TEST_F(AppTest, ALineHandedOverIsOpenedByTheRunningInstanceBeforeTheSenderGoesOn) {
  const std::string a = WriteSor("a.sor");
  const std::string b = WriteSor("b.sor");
  ASSERT_TRUE(Start({a}));
  ASSERT_NE(app->GetSingleInstance(), nullptr);
  app->GetMainFrame()->showMinimized();

  for (const std::string& line : {std::string("\"") + b + "\"", std::string()}) {
    std::atomic<bool> done{false};
    plat::SingleInstance::Start result{};
    std::thread second([&] {
      result = plat::SingleInstance(socket).StartOrHandOver(line);
      done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    second.join();
    EXPECT_EQ(result, plat::SingleInstance::Start::HandedOver);
  }
  // The quoted path was opened as an added trace; the empty line only
  // brought the window back.
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{a, b}));
  EXPECT_FALSE(app->GetMainFrame()->isMinimized());
}

// A running instance on a thread of its own, with its own event loop.
class RunningInstance {
public:
  explicit RunningInstance(const std::string& path) {
    std::promise<bool> listening;
    std::future<bool> ready = listening.get_future();
    thread_ = std::thread([this, path, &listening] {
      QEventLoop loop;
      plat::SingleInstance instance(path);
      instance.SetHandler([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
      });
      const bool ok = instance.Listen();
      loop_ = &loop;
      listening.set_value(ok);
      if (ok) loop.exec();
    });
    ok_ = ready.get();
  }
  ~RunningInstance() {
    if (ok_) QMetaObject::invokeMethod(loop_, "quit", Qt::QueuedConnection);
    thread_.join();
  }
  bool ok() const { return ok_; }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

private:
  std::thread thread_;
  QEventLoop* loop_ = nullptr;
  bool ok_ = false;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST_F(AppTest, ASecondStartHandsItsLineOverAndEndsWithoutAWindow) {
  RunningInstance first(socket);
  ASSERT_TRUE(first.ok());

  EXPECT_FALSE(Start({"rel.sor"}));
  EXPECT_EQ(app->GetMainFrame(), nullptr);
  app.reset();
  // An empty line is handed over too; it only brings the first to the front.
  EXPECT_FALSE(Start({}));
  app.reset();
  // The first instance has another current folder: the path is made whole.
  EXPECT_EQ(first.lines(), (std::vector<std::string>{dir.path() + "/rel.sor", ""}));
}

TEST_F(AppTest, ASecondStartWithALineTooLongToHandOverSaysSoAndEndsWithoutAWindow) {
  RunningInstance first(socket);
  ASSERT_TRUE(first.ok());
  boxes.AcceptOk();
  EXPECT_FALSE(Start({"/" + std::string(plat::SingleInstance::kMaxLine, 'x') + ".sor"}));
  EXPECT_EQ(app->GetMainFrame(), nullptr);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "The command line is too long to pass to the running Lumavane.");
  app.reset();
  EXPECT_TRUE(first.lines().empty());
}

// ---- Window menu ----

TEST_F(AppTest, WindowMenuRemakesAClosedWindowAndChecksTheLastChosen) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(app->m_pParamFrame->Close());
  FlushDeletes();
  EXPECT_EQ(app->m_pParamFrame, nullptr);

  struct Case {
    int id;
    int window;
  } cases[] = {{ID_WINDOW_PARAMETERS, kWindowParameters},
               {ID_WINDOW_EVENT_TABLE, kWindowEventTable},
               {ID_WINDOW_MARKER_INFO, kWindowMarkerInfo},
               {ID_WINDOW_TOTAL_FIBER_INFO, kWindowTotalFiber},
               {ID_WINDOW_TRACE, kWindowTrace}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(plat::CommandRouter::Execute(c.id));
    EXPECT_EQ(g_nActiveWindowCmd, c.window);
    for (const Case& other : cases)
      EXPECT_EQ(plat::CommandRouter::Query(other.id).checked(), other.id == c.id ? 1 : 0);
  }
  ASSERT_NE(app->m_pParamFrame, nullptr);
  EXPECT_TRUE(app->m_pParamFrame->isVisible());

  app->OnWindowEventTable();
  app->OnWindowLayout();
  EXPECT_EQ(app->GetMainFrame()->MDIGetActive(), app->m_pTraceFrame);
  EXPECT_EQ(g_nActiveWindowCmd, kWindowEventTable) << "Cascade is no Window-menu choice";
}

TEST_F(AppTest, AboutBoxShowsTheProgramNameAndItsTexts) {
  ASSERT_TRUE(Start());
  ScriptedDialogs about;
  std::string caption, name, line1, line2, ok;
  about.Next()
      .Do([&](plat::Dialog& d) {
        caption = d.GetWindowText();
        name = d.GetDlgItemText(1293);
        line1 = d.GetDlgItemText(1191);
        line2 = d.GetDlgItemText(1192);
        ok = d.GetDlgItemText(plat::IDOK);
      })
      .Ok();
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_APP_ABOUT));
  ASSERT_EQ(about.shown().size(), 1u);
  EXPECT_EQ(about.shown()[0].templateId, 100);
  EXPECT_EQ(caption, "About M41ZT OTDR Trace Viewer");
  EXPECT_EQ(name, "Lumavane V3.2");
  EXPECT_EQ(line1, "");
  EXPECT_EQ(line2, "");
  EXPECT_EQ(ok, "OK");
}

// ---- Add Event and Trace Reanalysis ----

// Both run in the event table window: they follow the trace and that
// window, and a greyed command does nothing.
TEST_F(AppTest, AddEventAndReanalysisFollowTheTraceAndTheEventTableWindow) {
  ScriptedDialogs modal;
  auto state = [] {
    return std::make_pair(plat::CommandRouter::Query(ID_EDIT_ADD_EVENT).enabled(),
                          plat::CommandRouter::Query(ID_OTDR_REANALYSIS).enabled());
  };
  using Both = std::pair<bool, bool>;
  sorfix::Builder b;
  b.Gen().Sup().Fxd().Data(sorfix::Ramp(200)).Key().User();
  ASSERT_TRUE(Start({WriteSor("a.sor", b)}));
  EXPECT_EQ(state(), Both(true, true));

  // The run reaches the table's own command: its dialog comes up.
  modal.Next().Cancel();
  EXPECT_TRUE(plat::CommandRouter::Execute(ID_OTDR_REANALYSIS));
  modal.Next().Cancel();
  EXPECT_TRUE(plat::CommandRouter::Execute(ID_EDIT_ADD_EVENT));
  ASSERT_EQ(modal.shown().size(), 2u);
  EXPECT_EQ(modal.shown()[0].templateId, CAnalysisDlg::IDD);
  EXPECT_EQ(modal.shown()[1].templateId, CModifyEventDlg::IDD);

  // A full table takes no more events; the reanalysis may still run.
  doc().m_nEventCount = 1000;
  EXPECT_EQ(state(), Both(false, true));
  doc().m_nEventCount = 2;
  // A trace the engine cannot analyse.
  const int32_t spacing = doc().m_sorRecord.fxd.dataSpacing[0];
  doc().m_sorRecord.fxd.dataSpacing[0] = 0;
  EXPECT_EQ(state(), Both(true, false));
  doc().m_sorRecord.fxd.dataSpacing[0] = spacing;

  // Without the event table window neither runs.
  ASSERT_TRUE(app->m_pEventTableFrame->Close());
  FlushDeletes();
  EXPECT_EQ(state(), Both(false, false));
  EXPECT_FALSE(plat::CommandRouter::Execute(ID_EDIT_ADD_EVENT));
  EXPECT_FALSE(plat::CommandRouter::Execute(ID_OTDR_REANALYSIS));
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_WINDOW_EVENT_TABLE));
  EXPECT_EQ(state(), Both(true, true));

  // A .trc trace is edited but not analysed.
  ASSERT_TRUE(Start({WriteTrc("b.trc")}));
  EXPECT_EQ(state(), Both(true, false));
  EXPECT_EQ(modal.shown().size(), 2u);
}

// ---- End ----

TEST_F(AppTest, ExitKeepsTheRecentFilesForTheNextRun) {
  const std::string a = WriteSor("a.sor");
  ASSERT_TRUE(Start({a}));
  EXPECT_EQ(app->ExitInstance(), 0);
  EXPECT_EQ(app->GetSingleInstance(), nullptr);
  app.reset();
  FlushDeletes();
  shelltest::ResetOpenGlobals();

  ASSERT_TRUE(Start());
  EXPECT_EQ(app->GetRecentFileList()->entries(), std::vector<std::string>{a});
}

}  // namespace

// ---- Batch printing ----

// The batch commands reach the Select Files dialog the application installs
// and preview the chosen files, without opening them.
TEST_F(AppTest, BatchPrintPreviewPrintsTheFilesChosenInSelectFiles) {
  ASSERT_TRUE(tracegen::WriteTraceWithEvents(Path("ten.sor"), 10, "mt", 2000));
  ASSERT_TRUE(tracegen::WriteTraceWithEvents(Path("HUNDRED.SOR"), 100, "mt", 2000));
  ASSERT_TRUE(Start({Path("ten.sor")}));
  ScriptedSelectFiles pick;
  pick.Choose(dir.path(), {"ten.sor", "HUNDRED.SOR"}).Cancel();
  ScriptedPrinting printing;
  printing.Preview(30);
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_BATCH_PRINT_PREVIEW));
  EXPECT_EQ(pick.shown(), 1);
  ASSERT_EQ(printing.previews().size(), 1u);
  EXPECT_EQ(printing.previews()[0].size(), 4u);  // one page, then the 100 events over three
  EXPECT_EQ(ListPaths(), std::vector<std::string>{Path("ten.sor")});
  // Cancelled: no job.
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_BATCH_PRINT));
  EXPECT_EQ(pick.shown(), 2);
  EXPECT_TRUE(printing.dialogs().empty());
}
