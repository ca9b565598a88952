// The figures of the information windows as a person reaches them in the
// program: traces opened through File Open and Add Trace, the Trace
// buttons, Return in the trace graph and clicks on the Event Table through
// real key and mouse events, Delete from the table's menu, and Save As
// through its chooser.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/measure.h"
#include "document/app_globals.h"
#include "graphview/otdr_display_view.h"
#include "platform/command_router.h"
#include "platform/frames.h"
#include "platform/msgbox.h"
#include "platform/recording_dc.h"
#include "platform/window_title.h"
#include "resources/command_ids.h"
#include "shell/app_fixture.h"
#include "shell/child_frame.h"
#include "shell/info_frames.h"
#include "shell/info_texts.h"
#include "shell/info_views.h"
#include "shell/main_frame.h"
#include "shell/modify_event_dlg.h"
#include "shell/table_view.h"
#include "support/trace_folder.h"
#include "support/trace_generator.h"

namespace {

using sorfix::StepEvent;
using sorfix::StepTimeOf;

class WindowFigures : public shelltest::AppTest {
protected:
  void SetUp() override { ASSERT_TRUE(Start()); }
  void TearDown() override {
    plat::SetPopupMenuHandler(std::move(oldPopup_));
    g_dMarkerADist = g_dMarkerBDist = 0.0;
    g_dMarkerADistPrev = g_dMarkerBDistPrev = 0.0;
    g_bMarkerAAtStart = g_bTableSelChanged = 0;
    g_bEventsChangedGraph = g_bEventsChangedFiberInfo = 0;
    g_nEditFileKind = 0;
  }

  void FileOpen(const std::string& path) {
    dialogs.Choose(path);
    app->OnFileOpen();
    ASSERT_EQ(doc().m_strTraceName, path);
  }
  void AddTrace(const std::string& path) {
    dialogs.Choose(path);
    app->OnAddTrace();
    ASSERT_EQ(doc().m_strTraceName, path);
  }
  // Events, paints and the idle pass, as the event loop runs them.
  void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    app->GetMainFrame()->UpdateCommandUI();
  }
  // The main window up and active, the trace graph holding the focus.
  void ShowWindows() {
    plat::MainFrame* main = app->GetMainFrame();
    main->resize(1200, 800);
    QApplication::setActiveWindow(main);
    main->MDIActivate(app->m_pTraceFrame);
    g_pDisplayView->scrollArea()->setFocus();
    Settle();
  }
  // A key pressed in the window that has the focus.
  void Key(Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget(), key);
    Settle();
  }
  COtdrTableView* Table() const { return app->EventTableView(); }
  // A left click on a row of the Event Table.
  void ClickRow(int row) {
    QTableView* t = Table()->table();
    const QRect r = t->visualRect(t->model()->index(row, 2));
    ASSERT_TRUE(r.isValid()) << row;
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    Settle();
  }
  // The value texts (every second text) a window draws.
  static std::vector<std::string> Values(plat::ChildFrame* frame) {
    auto* view = dynamic_cast<plat::WidgetView*>(frame->GetActiveView());
    EXPECT_NE(view, nullptr);
    if (view == nullptr) return {};
    plat::RecordingDc dc;
    view->OnDraw(dc);
    const std::vector<std::string> all = dc.Texts();
    std::vector<std::string> values;
    for (size_t i = 1; i < all.size(); i += 2) values.push_back(all[i]);
    return values;
  }
  std::vector<std::string> MarkerInfo() const { return Values(app->m_pMarkerInfoFrame); }
  std::vector<std::string> FiberInfo() const { return Values(app->m_pTotalFiberFrame); }
  static void Type(QWidget* dialog, int id, const std::string& text) {
    for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
      if (e->property("lumaControlId").toInt() == id && e->isEnabled()) e->setText(QString::fromStdString(text));
  }
  void ScriptPopup(int answer) {
    oldPopup_ = plat::SetPopupMenuHandler([answer](const plat::PopupMenuRequest&) { return answer; });
  }

private:
  plat::PopupMenuHandler oldPopup_;
};

// "Cum.Loss to A" after a Trace button reads at marker A, the marker it
// names, as before the switch; the Normal page's copy of the line with it.
TEST_F(WindowFigures, ATraceButtonKeepsCumLossAtTheMarkerTheLineNames) {
  sorfix::Builder first = sorfix::StepTrace(sorfix::FiveStepEvents());
  const std::string a = WriteSor("a.sor", first), b = WriteSor("b.sor", first);
  ASSERT_NO_FATAL_FAILURE(FileOpen(a));
  ASSERT_NO_FATAL_FAILURE(AddTrace(b));
  ShowWindows();
  for (int id : {ID_TRACE_SELECT_1, ID_TRACE_SELECT_2}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(plat::CommandRouter::Execute(id));
    Settle();
    COtdrDoc& d = doc();
    ASSERT_EQ(d.m_nActiveMarker, 0);
    ASSERT_NE(d.m_nMarkerA, d.m_nMarkerB);
    const std::vector<std::string> v = MarkerInfo();
    ASSERT_EQ(v.size(), 8u);
    const double atA = MarkerCumulativeLoss(d.m_nMarkerA, 0, d.m_sorRecord, d.m_trcRecord, d.m_nPoints, d.m_dLevel,
                                            d.m_dRange);
    const double atB = MarkerCumulativeLoss(d.m_nMarkerB, 0, d.m_sorRecord, d.m_trcRecord, d.m_nPoints, d.m_dLevel,
                                            d.m_dRange);
    ASSERT_GT(std::fabs(atA - atB), 0.01);
    EXPECT_NEAR(std::stod(v[7]), atA, 5e-4);
    EXPECT_EQ(d.m_strMarkerInfoLines[6], v[7]);
  }
}

// A click on a row shows that row's figures whatever comes before or after
// it: a Return in the trace graph (the Event Table then selects the row
// nearest marker A, and A stays), a Return in the table after the click.
// On a file without offsets and on one with a user offset.
TEST_F(WindowFigures, AClickedRowsFiguresStayThroughAReturn) {
  for (int32_t offset : {0, 49250}) {
    SCOPED_TRACE(offset);
    ASSERT_NO_FATAL_FAILURE(FileOpen(WriteSor("o" + std::to_string(offset) + ".sor", sorfix::StepTrace(sorfix::FiveStepEvents(), offset))));
    ShowWindows();
    Key(Qt::Key_Return);
    for (int row : {1, 3, 2}) {
      SCOPED_TRACE(row);
      ASSERT_NO_FATAL_FAILURE(ClickRow(row));
      ASSERT_EQ(Table()->GetSelectionMark(), row);
      const int markerA = doc().m_nMarkerA;
      const std::string refl = Table()->GetItemText(row, 3), loss = Table()->GetItemText(row, 4),
                        cum = Table()->GetItemText(row, 6);
      for (const char* when : {"after the click", "after Return in the table"}) {
        SCOPED_TRACE(when);
        const std::vector<std::string> v = MarkerInfo();
        ASSERT_EQ(v.size(), 8u);
        if (refl == "-.---") {
          EXPECT_EQ(v[5], "  --.--- dB");
        } else {
          EXPECT_DOUBLE_EQ(std::stod(v[5]), std::stod(refl));
        }
        EXPECT_DOUBLE_EQ(std::stod(v[4]), std::stod(loss));
        EXPECT_DOUBLE_EQ(std::stod(v[7]), std::stod(cum));
        ASSERT_EQ(QApplication::focusWidget(), Table()->table());
        Key(Qt::Key_Return);
        EXPECT_EQ(doc().m_nMarkerA, markerA);
        EXPECT_EQ(Table()->GetSelectionMark(), row);
      }
    }
  }
}

// On the sample trace, which keeps its cumulative losses in the program's
// own block, a click on a row shows the row's own figures, the
// cumulative loss among them, not a level read on the event's echo.
TEST_F(WindowFigures, ARowClickOnTheSampleTraceShowsTheRowsFigures) {
  const std::string sample = Path("sample.sor");
  ASSERT_TRUE(tracegen::WriteSampleLink(sample));
  ASSERT_NO_FATAL_FAILURE(FileOpen(sample));
  ShowWindows();
  ASSERT_EQ(Table()->GetItemCount(), 6);
  for (int row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    ASSERT_NO_FATAL_FAILURE(ClickRow(row));
    const std::vector<std::string> v = MarkerInfo();
    ASSERT_EQ(v.size(), 8u);
    const std::pair<int, size_t> cells[] = {{3, 5}, {4, 4}, {6, 7}};  // table column, window line
    for (const auto& [column, line] : cells) {
      const std::string cell = Table()->GetItemText(row, column);
      if (cell == "-.---") {
        EXPECT_NE(v[line].find("-.---"), std::string::npos) << v[line];
      } else {
        EXPECT_NEAR(std::stod(v[line]), std::stod(cell), 1e-9) << column;
      }
    }
  }
}

// What Marker Information shows after an edit is what it shows once the
// saved file is opened again: a marker on an event's mark reads that event,
// not the samples of its echo; A put on the start by its row stays there;
// and a click on the start in one trace leaves the next trace's markers
// where that file keeps them. Also on a 250 km trace, where A-B reads to
// the fifth decimal of a km beyond 100 km.
TEST_F(WindowFigures, MarkerInformationReadsTheSameAfterSaveAsAndReopen) {
  const std::string sample = Path("sample.sor"), longLink = Path("long.sor");
  ASSERT_TRUE(tracegen::WriteSampleLink(sample));
  tracegen::TraceRecipe cfg;
  cfg.points = 64000;
  cfg.dataSpacing = 2 * 979333;
  cfg.events = {{tracegen::EventKind::Reflective, 0.0, 0.0, -40.0},
                {tracegen::EventKind::NonReflective, 0.3, 0.2},
                {tracegen::EventKind::FiberEnd, 200.0, 0.0, -20.0}};
  ASSERT_TRUE(tracegen::WriteSor(tracegen::Generate(cfg), longLink));
  const struct {
    const std::string& file;
    const char* name;
    int row;
    int command;
  } edits[] = {{sample, "Add Event, A on the start", 0, ID_EVENT_ADD},
               {sample, "an untouched Modify of row 2", 1, ID_EDIT_MODIFY_EVENT},
               {longLink, "an untouched Modify of row 2 on the long trace", 1, ID_EDIT_MODIFY_EVENT}};
  int saved = 0;
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    ASSERT_NO_FATAL_FAILURE(FileOpen(e.file));
    ShowWindows();
    ASSERT_NO_FATAL_FAILURE(ClickRow(e.row));
    PressOkWhenShown([&e](QWidget* w) {
      if (e.command != ID_EVENT_ADD) return;
      Type(w, CModifyEventDlg::kIdLocation, "0.4");
      Type(w, CModifyEventDlg::kIdLoss, "0.123");
      Type(w, CModifyEventDlg::kIdAttenuation, "0.200");
    });
    ASSERT_TRUE(plat::CommandRouter::Execute(e.command));
    Settle();
    const std::vector<std::string> before = MarkerInfo();
    ASSERT_EQ(before.size(), 8u);
    const std::string copy = Path("saved" + std::to_string(saved++) + ".sor");
    dialogs.Choose(copy);
    ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE_AS));
    ASSERT_NO_FATAL_FAILURE(FileOpen(copy));
    Settle();
    EXPECT_EQ(MarkerInfo(), before);
  }
}

// The event at a marker reads as its Event Table row in Marker Information,
// by the nearest-event search and on the open trace's page: a first key
// event past the zero point shows its loss, one storing 0 no figure.
TEST_F(WindowFigures, TheEventAtAMarkerReadsAsItsRowEverywhere) {
  const std::vector<StepEvent> plans = {{5000, "1F9999", 320, -45123},
                                        {StepTimeOf(1.5), "1F9999", 0, 0},
                                        {StepTimeOf(8.0), "1E9999", 0, -14501}};
  ASSERT_NO_FATAL_FAILURE(FileOpen(WriteSor("first.sor", sorfix::StepTrace(plans))));
  ShowWindows();
  const struct {
    int row;
    const char *loss, *refl;
  } cases[] = {{0, "0.320", "-45.123"}, {1, "-.---", "-.---"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    ASSERT_NO_FATAL_FAILURE(ClickRow(c.row));
    EXPECT_EQ(Table()->GetItemText(c.row, 4), c.loss);
    EXPECT_EQ(Table()->GetItemText(c.row, 3), c.refl);
    const std::vector<std::string> v = MarkerInfo();
    ASSERT_EQ(v.size(), 8u);
    EXPECT_NE(v[4].find(c.loss), std::string::npos) << v[4];
    EXPECT_NE(v[5].find(c.refl), std::string::npos) << v[5];
    double refl = 0.0, loss = 0.0;
    auto* info = dynamic_cast<COtdrGxdView*>(app->m_pMarkerInfoFrame->GetActiveView());
    ASSERT_NE(info, nullptr);
    info->GetEventLossRefl(doc().m_nMarkerA, &refl, &loss, -1);
    EXPECT_EQ(MarkerInsLossText(loss), v[4]);
    EXPECT_EQ(MarkerReflText(refl), v[5]);
    // The page prints the event's cell, or the window's line.
    std::string label, value;
    g_pDisplayView->MarkerEventReadout(true, &label, &value);
    EXPECT_EQ(value.substr(value.find_first_not_of(' ')), std::string(c.loss) + " dB") << label;
    g_pDisplayView->MarkerEventReadout(false, &label, &value);
    EXPECT_NE(value.find(std::string(c.refl) + " dB"), std::string::npos) << label << value;
  }
}

// Delete makes the window show what the file will show: here the first key
// event lies before the start (at -750, 100 ps units), so the summary has no
// values until it goes and the event at time 0 becomes the first.
TEST_F(WindowFigures, DeleteRecomputesTheSummaryAsTheSavedFileShowsIt) {
  const std::vector<StepEvent> plans = {{-750, "1F9999", 0, -38211},
                                        {0, "1F9999", 0, -45123},
                                        {StepTimeOf(1.5), "0F9999", 120, 0},
                                        {StepTimeOf(5.0), "1E9999", 0, -14501}};
  ASSERT_NO_FATAL_FAILURE(FileOpen(WriteSor("neg.sor", sorfix::StepTrace(plans))));
  ShowWindows();
  ASSERT_EQ(Table()->GetItemCount(), 4);
  const std::vector<std::string> before = FiberInfo();
  ASSERT_EQ(before.size(), 6u);
  EXPECT_NE(before[1].find("---.---"), std::string::npos) << before[1];

  ASSERT_NO_FATAL_FAILURE(ClickRow(0));
  ScriptPopup(ID_CONTEXT_DELETE_EVENT);
  boxes.Answer(plat::IDYES);
  QTableView* t = Table()->table();
  const QPoint at = t->viewport()->mapToGlobal(t->visualRect(t->model()->index(0, 2)).center());
  Table()->RequestContextMenu(plat::Point{at.x(), at.y()});
  Settle();
  ASSERT_EQ(Table()->GetItemCount(), 3);
  const std::vector<std::string> shown = FiberInfo();
  EXPECT_EQ(shown[1].find("---.---"), std::string::npos) << shown[1];

  const std::string copy = Path("copy.sor");
  dialogs.Choose(copy);
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE_AS));
  ASSERT_NO_FATAL_FAILURE(FileOpen(copy));
  EXPECT_EQ(FiberInfo(), shown);
}

// After Save As under a new name the trace's list entry names the new file:
// its Trace button brings back what was saved, and the old file is in no
// slot.
TEST_F(WindowFigures, SaveAsMovesTheTracesSlotToTheNewFile) {
  const std::string a = WriteSor("a.sor", sorfix::StepTrace(sorfix::FiveStepEvents()));
  const std::string b = WriteSor("b.sor", sorfix::StepTrace(sorfix::FiveStepEvents(), 0));
  ASSERT_NO_FATAL_FAILURE(FileOpen(a));
  ASSERT_NO_FATAL_FAILURE(AddTrace(b));
  ShowWindows();
  // B loses its non-reflective event, then goes to C.
  ASSERT_NO_FATAL_FAILURE(ClickRow(2));
  ScriptPopup(ID_CONTEXT_DELETE_EVENT);
  boxes.Answer(plat::IDYES);
  Table()->RequestContextMenu(plat::Point{0, 0});
  Settle();
  ASSERT_EQ(Table()->GetItemCount(), 4);
  const std::string c = Path("c.sor");
  dialogs.Choose(c);
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE_AS));
  EXPECT_EQ(ListPaths(), (std::vector<std::string>{a, c}));

  app->GetMainFrame()->MDIActivate(app->m_pTraceFrame);
  Settle();
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_TRACE_SELECT_1));
  Settle();
  EXPECT_EQ(doc().m_strTraceName, a);
  EXPECT_EQ(Table()->GetItemCount(), 5);
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_TRACE_SELECT_2));
  Settle();
  EXPECT_EQ(doc().m_strTraceName, c);
  EXPECT_EQ(plat::MainWindowTitle(), "Lumavane - [" + c + "]");
  EXPECT_EQ(Table()->GetItemCount(), 4);
  EXPECT_FALSE(doc().IsModified());
}

}  // namespace
