#pragma once
// The program's application object under test: one offscreen QApplication
// for the run, and per test a temporary folder (current folder, settings
// store, trace files, hand-over socket), scripted message boxes and file
// choosers, the manual clock (the main frame's start-up pause takes no
// time), and the open-path globals at their start values.
//
//   class Open : public AppTest {};
//   TEST_F(Open, Example) {
//     ASSERT_TRUE(Start());
//     dialogs.Choose(WriteSor("a.sor"));
//     app->OnFileOpen();
//   }

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/app_globals.h"
#include "document/otdr_doc.h"
#include "platform/msgbox.h"
#include "platform/timer.h"
#include "shell/info_frames.h"
#include "shell/main_frame.h"
#include "shell/otdr_app.h"
#include "shell/table_view.h"
#include "support/doc_fixture.h"
#include "support/open_globals.h"
#include "support/qt_application.h"
#include "support/scripted_boxes.h"
#include "support/sor_builder.h"

namespace shelltest {

inline void ResetOpenGlobals() { ResetOpenPathGlobals(); }

class AppTest : public ::testing::Test {
protected:
  AppTest() {
    if (const char* old = std::getenv("LUMAVANE_CONFIG_DIR")) oldConfig_ = old;
    ::setenv("LUMAVANE_CONFIG_DIR", (dir.path() + "/cfg").c_str(), 1);
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) oldCwd_ = cwd;
    EXPECT_EQ(::chdir(dir.path().c_str()), 0);
    socket = dir.path() + "/instance";
    ResetOpenGlobals();
  }

  ~AppTest() override {
    app.reset();
    FlushDeletes();
    ResetOpenGlobals();
    if (!oldCwd_.empty()) {
      EXPECT_EQ(::chdir(oldCwd_.c_str()), 0);
    }
    oldConfig_ ? ::setenv("LUMAVANE_CONFIG_DIR", oldConfig_->c_str(), 1) : ::unsetenv("LUMAVANE_CONFIG_DIR");
    EXPECT_EQ(boxes.unanswered(), 0) << "message boxes scripted but not shown";
    EXPECT_EQ(dialogs.unanswered(), 0) << "file choosers scripted but not shown";
  }

  // Makes the application with these arguments and runs InitInstance.
  bool Start(std::vector<std::string> args = {}) {
    app.reset();
    FlushDeletes();
    app = std::make_unique<COtdrApp>(std::move(args));
    app->SetInstanceSocket(socket);
    return app->InitInstance();
  }

  static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // The dialog's edit field with that control id.
  static QLineEdit* Field(QWidget* dialog, int id) {
    for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
      if (e->property("lumaControlId").toInt() == id) return e;
    ADD_FAILURE() << "no field " << id;
    return nullptr;
  }
  // Types text into that field, as a person who clicked into it.
  static void Type(QWidget* dialog, int id, const std::string& text) {
    if (QLineEdit* e = Field(dialog, id)) {
      e->setFocus();
      e->setText(QString::fromStdString(text));
    }
  }
  // Clicks the button with that control id, whatever its caption.
  static void PressButton(QWidget* dialog, int id) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->property("lumaControlId").toInt() == id) {
        b->click();
        return;
      }
    ADD_FAILURE() << "no button " << id;
  }
  // Presses OK on the next modal dialog once it runs its own loop, after
  // fill has typed into it; a dialog that refuses OK fails the test and is
  // cancelled.
  static void PressOkWhenShown(std::function<void(QWidget*)> fill = {}) {
    QMetaObject::invokeMethod(
        qApp,
        [fill] {
          QWidget* w = QApplication::activeModalWidget();
          if (w == nullptr) {
            ADD_FAILURE() << "no modal dialog up";
            return;
          }
          if (fill) fill(w);
          PressButton(w, plat::IDOK);
          QMetaObject::invokeMethod(
              qApp,
              [dialog = QPointer<QWidget>(w)] {
                if (dialog && QApplication::activeModalWidget() == dialog) {
                  ADD_FAILURE() << "OK was refused";
                  PressButton(dialog, plat::IDCANCEL);
                }
              },
              Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
  }

  std::string Path(const std::string& name) const { return dir.path() + "/" + name; }
  std::string WriteSor(const std::string& name, const sorfix::Builder& b = sorfix::Builder::Typical()) const {
    return dir.Write(name, b.Build());
  }
  std::string WriteTrc(const std::string& name) const { return dir.Write(name, BuildTrcFile(SampleTrcParts(3, 50))); }

  COtdrDoc& doc() const { return *app->m_pDoc; }
  // The list's paths, head to tail.
  std::vector<std::string> ListPaths() const {
    std::vector<std::string> out;
    for (const auto& rec : app->m_traceList) out.push_back(rec->m_strPath);
    return out;
  }
  std::vector<int> ListSlots() const {
    std::vector<int> out;
    for (const auto& rec : app->m_traceList) out.push_back(rec->m_nSlot);
    return out;
  }

  sorfix::TempDir dir;
  std::string socket;
  ScriptedMessageBoxes boxes;
  ScriptedFileDialogs dialogs;
  plat::ManualTimers timers;
  std::unique_ptr<COtdrApp> app;  // last: goes first

private:
  std::optional<std::string> oldConfig_;
  std::string oldCwd_;
};

// A test that opens a trace with File Open and works in its Event Table. Its
// clicks and edits move the markers and set the redraw flags through the
// shared state, which the next test must find as a fresh start has it.
class EventTableAppTest : public AppTest {
protected:
  void TearDown() override {
    g_dMarkerADist = g_dMarkerBDist = 0.0;
    g_dMarkerADistPrev = g_dMarkerBDistPrev = 0.0;
    g_bMarkerAAtStart = g_bTableSelChanged = 0;
    g_bEventsChangedGraph = g_bEventsChangedFiberInfo = 0;
    g_nEditFileKind = 0;
  }
  // A new run of the program opening path through File Open, with the
  // Event Table the active window.
  void OpenFile(const std::string& path) {
    ASSERT_TRUE(Start());
    dialogs.Choose(path);
    app->OnFileOpen();
    ASSERT_EQ(doc().m_strTraceName, path);
    table = app->EventTableView();
    ASSERT_NE(table, nullptr);
    app->GetOtdrMainFrame()->MDIActivate(app->m_pEventTableFrame);
    QApplication::processEvents();
  }

  // Every cell of the Event Table window.
  std::vector<std::vector<std::string>> Cells() const {
    std::vector<std::vector<std::string>> out;
    for (int r = 0; r < table->GetItemCount(); ++r) {
      out.emplace_back();
      for (int c = 0; c < 11; ++c) out.back().push_back(table->GetItemText(r, c));
    }
    return out;
  }

  COtdrTableView* table = nullptr;
};

}  // namespace shelltest
