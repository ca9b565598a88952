// View Preferences, Length Units, the right-click menu and the view's
// housekeeping pieces.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QProcess>

#include <cstdlib>
#include <string>

#include "graph_fixture.h"
#include "platform/clipboard.h"
#include "platform/command.h"
#include "platform/command_router.h"
#include "platform/registry.h"
#include "resources/command_ids.h"
#include "dialogs/length_unit_dlg.h"
#include "dialogs/stored_unit.h"
#include "dialogs/view_pref_dlg.h"
#include "uitext/ui_text.h"
#include "support/scripted_dialogs.h"
#include "support/sor_builder.h"

namespace {

using gvdraw::GraphTest;

// Each test gets its own config directory in a temporary folder, the language strings, one painted
// trace and a menu handler that records every popup request and answers with answer; TearDown
// undoes the handler and environment and puts the unit back to km.
class ViewCommands : public GraphTest {
protected:
  void SetUp() override {
    // The previous value is kept so TearDown can restore it, or unset the variable when there was
    // none.
    if (const char* old = std::getenv("LUMAVANE_CONFIG_DIR")) oldConfig_ = old;
    ::setenv("LUMAVANE_CONFIG_DIR", (dir_.path() + "/cfg").c_str(), 1);
    InitLanguageStrings();
    SelectLanguage(0);
    AddTrace("/t/a.sor", 0);
    Paint();
    // The handler returns answer as the chosen command id; the handler it replaces is kept in old_
    // for TearDown.
    old_ = plat::SetPopupMenuHandler([this](const plat::PopupMenuRequest& r) {
      requests.push_back(r);
      return answer;
    });
  }
  void TearDown() override {
    plat::SetPopupMenuHandler(std::move(old_));
    oldConfig_.empty() ? ::unsetenv("LUMAVANE_CONFIG_DIR") : ::setenv("LUMAVANE_CONFIG_DIR", oldConfig_.c_str(), 1);
    // Resetting to km keeps a unit chosen in one test out of the next.
    SetLengthUnit("km");
  }
  // Looks up an item by id in the latest menu request only, skipping separators; returns nullptr
  // when no item has that id.
  const plat::PopupMenuItem* Item(int id) const {
    for (const auto& i : requests.back().items)
      if (i.id == id && !i.separator) return &i;
    return nullptr;
  }

  // Next() scripts the answers for one dialog the view opens; unanswered() at the end checks every
  // script was used.
  ScriptedDialogs dialogs;
  std::vector<plat::PopupMenuRequest> requests;
  // Zero stands for dismissing the menu without a choice.
  int answer = 0;

private:
  sorfix::TempDir dir_;
  std::string oldConfig_;
  plat::PopupMenuHandler old_;
};

TEST_F(ViewCommands, LengthUnitsFeetStoresKftAndTheNextRepaintShowsIt) {
  dialogs.Next().Check(CLengthUnitDlg::kIdFeet, 1).Ok();
  // Both flags are cleared so that finding them set shows OnLengthUnits set them.
  g_bEventTableRebuild = 0;
  view->m_bRedrawGraph = 0;
  view->OnLengthUnits();
  EXPECT_EQ(g_strUnitName, "kft");
  // The factor converts km to thousands of feet: 1 km is about 3.2808 kft.
  EXPECT_DOUBLE_EQ(g_dUnitFactor, 3.280839895);
  EXPECT_EQ(g_bEventTableRebuild, 1);
  EXPECT_EQ(plat::Registry::GetValue(kUnitKey, kUnitValue).value_or(""), "kft");
  Paint();
  EXPECT_NE(doc->m_strGraphCaption.find("kft/Div"), std::string::npos);

  // Cancel changes and writes nothing.
  ASSERT_TRUE(plat::Registry::SetValue(kUnitKey, kUnitValue, "mi"));
  g_bEventTableRebuild = 0;
  dialogs.Next().Check(CLengthUnitDlg::kIdMeters, 1).Cancel();
  view->OnLengthUnits();
  EXPECT_EQ(g_strUnitName, "kft");
  EXPECT_EQ(g_bEventTableRebuild, 0);
  // The registry still holds the "mi" written just before, so Cancel wrote nothing.
  EXPECT_EQ(plat::Registry::GetValue(kUnitKey, kUnitValue).value_or(""), "mi");
}

TEST_F(ViewCommands, LengthUnitsIsGreyForATrcTrace) {
  // File kind 0 enables the command and kind 1 greys it; the global is put back to 0 because it
  // outlives the test.
  g_nFileKind = 0;
  plat::CmdUI ui(ID_VIEW_LENGTH_UNITS);
  view->OnUpdateLengthUnits(ui);
  EXPECT_TRUE(ui.enabled());
  g_nFileKind = 1;
  view->OnUpdateLengthUnits(ui);
  EXPECT_FALSE(ui.enabled());
  g_nFileKind = 0;
}

TEST_F(ViewCommands, ViewPreferencesGridOffLeavesNoGridAndCancelStillRepaints) {
  // Counts pixels of the grid colour (100, 100, 100) along the image's middle row.
  auto gridPixels = [](const QImage& img) {
    int n = 0;
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, img.height() / 2) == qRgb(100, 100, 100)) ++n;
    return n;
  };
  EXPECT_GT(gridPixels(Paint()), 0);
  dialogs.Next().Check(CViewPrefDlg::kIdShowGrid, 0).Ok();
  view->m_bRedrawGraph = 0;
  view->OnViewPreferences();
  EXPECT_EQ(view->m_bShowGrid, 0);
  EXPECT_EQ(view->m_bRedrawGraph, 1);
  EXPECT_EQ(gridPixels(Paint()), 0);

  // Cancel with dotted trace checked leaves m_bDottedTrace at 0 yet still sets the redraw flag.
  dialogs.Next().Check(CViewPrefDlg::kIdDottedTrace, 1).Cancel();
  view->m_bRedrawGraph = 0;
  view->OnViewPreferences();
  EXPECT_EQ(view->m_bDottedTrace, 0);
  EXPECT_EQ(view->m_bRedrawGraph, 1);
}

TEST_F(ViewCommands, TheContextMenuHasItsTitleItemsAndThreeStates) {
  view->OnContextMenu({500, 300});
  ASSERT_EQ(requests.size(), 1u);
  const auto& items = requests[0].items;
  // Seven items: the title, a separator and five commands.
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0].text, "Trace");
  EXPECT_EQ(items[0].id, 0);
  EXPECT_FALSE(items[0].enabled);
  EXPECT_TRUE(items[0].isDefault);
  EXPECT_TRUE(items[1].separator);
  const std::vector<std::pair<int, std::string>> want = {{ID_CONTEXT_LOCK_MARKERS, "Lock Marker A B"},
                                                         {ID_VIEW_ZOOM_OUT, "Zoom out"},
                                                         {ID_CONTEXT_FULL_TRACE, "View Full Trace"},
                                                         {ID_CONTEXT_VIEW_PREFERENCES, "View Preference..."},
                                                         {ID_VIEW_LENGTH_UNITS, "Length Units..."}};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(items[i + 2].id, want[i].first);
    EXPECT_EQ(items[i + 2].text, want[i].second);
  }
  EXPECT_EQ(requests[0].x, 500);
  // The request carries the right-align flag with x at the clicked 500.
  EXPECT_EQ(requests[0].flags & plat::TPM_RIGHTALIGN, plat::TPM_RIGHTALIGN);
  EXPECT_FALSE(Item(ID_VIEW_ZOOM_OUT)->enabled);
  EXPECT_TRUE(Item(ID_CONTEXT_FULL_TRACE)->enabled);  // no handler, but not greyed
  EXPECT_TRUE(Item(ID_VIEW_LENGTH_UNITS)->enabled);
  EXPECT_FALSE(Item(ID_CONTEXT_LOCK_MARKERS)->checked);

  // Lock on, a TRC file and one recorded zoom step: the lock item is checked, Length Units greyed
  // and Zoom out enabled.
  doc->m_bLockAB = 1;
  g_nFileKind = 1;
  view->m_zoomHistory = {1, 1, 2, 2};
  view->OnContextMenu({0, 0});
  EXPECT_TRUE(Item(ID_CONTEXT_LOCK_MARKERS)->checked);
  EXPECT_FALSE(Item(ID_VIEW_LENGTH_UNITS)->enabled);
  EXPECT_TRUE(Item(ID_VIEW_ZOOM_OUT)->enabled);
  g_nFileKind = 0;

  // No trace, no menu.
  doc->m_strTraceName = "space";
  // No request is added, so the count stays at 2.
  view->OnContextMenu({0, 0});
  EXPECT_EQ(requests.size(), 2u);
}

TEST_F(ViewCommands, EachChosenItemRunsItsHandlerAndDismissingDoesNothing) {
  answer = ID_CONTEXT_LOCK_MARKERS;
  view->OnContextMenu({0, 0});
  EXPECT_EQ(doc->m_bLockAB, 1);
  // A zoom is made first so that View Full Trace has something to undo back to kWidth x kHeight.
  view->OnZoomInHorizontally();
  answer = ID_CONTEXT_FULL_TRACE;
  view->OnContextMenu({0, 0});
  EXPECT_EQ(view->GetGraphSize(), (plat::Size{kWidth, kHeight}));
  // A dismissed menu leaves the zoomed size and the lock as they were.
  answer = 0;
  view->OnZoomInVertically();
  const plat::Size zoomed = view->GetGraphSize();
  view->OnContextMenu({0, 0});
  EXPECT_EQ(view->GetGraphSize(), zoomed);
  EXPECT_EQ(doc->m_bLockAB, 1);
  // Zoom out with a band step recorded: back to the whole trace.
  view->m_zoomHistory = {1, 1, 2, 2};
  answer = ID_VIEW_ZOOM_OUT;
  view->OnContextMenu({0, 0});
  EXPECT_TRUE(view->m_zoomHistory.empty());
  EXPECT_EQ(view->GetGraphSize(), (plat::Size{kWidth, kHeight}));
  // The two dialogs.
  dialogs.Next().Cancel();
  answer = ID_CONTEXT_VIEW_PREFERENCES;
  view->OnContextMenu({0, 0});
  dialogs.Next().Check(CLengthUnitDlg::kIdMiles, 1).Ok();
  answer = ID_VIEW_LENGTH_UNITS;
  view->OnContextMenu({0, 0});
  EXPECT_EQ(g_strUnitName, "mi");
  EXPECT_EQ(dialogs.unanswered(), 0);
}

// The clipboard holds the client's picture as the screen shows it, at the
// window's size. At a device-pixel ratio of 2 the same test runs again in
// a child process of this program started with that scale factor.
TEST_F(ViewCommands, TheClipboardHoldsTheWholePictureAtAnyPixelRatio) {
  const char* scale = std::getenv("QT_SCALE_FACTOR");
  // QT_SCALE_FACTOR of 2 marks this process as the child started at the end of the test.
  const bool child = scale && std::string(scale) == "2";
  const QImage screen = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int ratio = child ? 2 : 1;
  ASSERT_EQ(screen.size(), QSize(kWidth, kHeight) * ratio);
  // A picture to compare with: the grid and the trace.
  int dark = 0;
  // Every third pixel in each direction is checked; more than 50 dark ones shows the comparison is
  // not between two blank images.
  for (int y = 0; y < screen.height(); y += 3)
    for (int x = 0; x < screen.width(); x += 3) dark += qGray(screen.pixel(x, y)) < 128;
  ASSERT_GT(dark, 50) << "the screen shows a picture";

  // The clipboard is emptied so the image read back can only come from CopyGraphToClipboard.
  plat::SetClipboardImage(QImage());
  view->CopyGraphToClipboard();
  const QImage clip = plat::GetClipboardImage().convertToFormat(QImage::Format_RGB32);
  // The clipboard image is sized by the window times the ratio, and pixels are compared over the
  // screen image's area.
  ASSERT_EQ(clip.size(), view->size() * ratio);  // the window's size
  int differ = 0;
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x) differ += clip.pixel(x, y) != screen.pixel(x, y);
  EXPECT_EQ(differ, 0);

  // The child stops here so it does not start another child.
  if (child) return;
  char self[4096] = {};
  // readlink does not null-terminate; the zeroed buffer and the size less one leave room, and n is
  // the path length.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_SCALE_FACTOR", "2");
  run.setProcessEnvironment(env);
  // The child runs only this test, with the scale factor set in its environment.
  run.start(QString::fromLocal8Bit(self, static_cast<int>(n)),
            {"--gtest_filter=ViewCommands.TheClipboardHoldsTheWholePictureAtAnyPixelRatio"});
  // Waits up to 120000 ms; a non-zero exit code fails the test and prints the child's output.
  ASSERT_TRUE(run.waitForFinished(120000));
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString();
}

TEST_F(ViewCommands, HousekeepingPieces) {
  // Both fonts are Arial at height 16, weight 400 for text and 700 for bold.
  EXPECT_EQ(COtdrDisplayView::CreateTextFont(), plat::CreateFont(16, 0, 400, false, false, "Arial"));
  EXPECT_EQ(COtdrDisplayView::CreateBoldTextFont(), plat::CreateFont(16, 0, 700, false, false, "Arial"));

  std::vector<double> levels(kMaxLevels, -200000.0);
  // With every level at -200000 the result is -99999.9, not any entry; the float cast compares at
  // float precision.
  EXPECT_FLOAT_EQ(static_cast<float>(COtdrDisplayView::FindLevelMax(levels.data())), -99999.9f);
  levels[kMaxLevels - 1] = 12.25;  // past any trace's points: still found
  EXPECT_DOUBLE_EQ(COtdrDisplayView::FindLevelMax(levels.data()), 12.25);
}

}  // namespace
