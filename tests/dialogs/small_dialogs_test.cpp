// The Length Unit, View Preferences and Remove Trace dialogs, driven as a
// person would use them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QShowEvent>
#include <QImage>
#include <QPixmap>

#include "document/app_globals.h"
#include "platform/frames.h"
#include "platform/registry.h"
#include "dialogs/length_unit_dlg.h"
#include "dialogs/remove_trace_dlg.h"
#include "dialogs/stored_unit.h"
#include "dialogs/view_pref_dlg.h"
#include "shell/shell_env.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"
#include "support/scripted_dialogs.h"

namespace {

using shelltest::ShellWindowTest;

// ScriptedDialogs plays the user's actions inside each DoModal and records what the dialog showed.
class SmallDialogs : public ShellWindowTest {
protected:
  ScriptedDialogs dialogs;
};

TEST_F(SmallDialogs, LengthUnitOpensOnTheStoredUnit) {
  struct Case {
    const char* stored;  // null: nothing stored
    int checked;         // the radio button checked at the start, 0 none
    int unitOnOk;
  };
  // The stored registry text picks the initial radio button; an unknown text checks none and
  // leaves m_nUnit at -1 on OK.
  const Case cases[] = {
      {"kft", CLengthUnitDlg::kIdFeet, 1},
      {nullptr, CLengthUnitDlg::kIdMeters, 0},
      {"mi", CLengthUnitDlg::kIdMiles, 2},
      {"xyz", 0, -1},
      {"kilometres12", CLengthUnitDlg::kIdMeters, 0},  // too long for its buffer: read as km
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(none)");
    // Either stores the case's text or removes the value, so every case starts from a known
    // registry state.
    c.stored ? (void)plat::Registry::SetValue(kUnitKey, kUnitValue, c.stored)
             : (void)plat::Registry::DeleteValue(kUnitKey, kUnitValue);
    CLengthUnitDlg dlg;
    dialogs.Next().Ok();
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(dlg.m_nUnit, c.unitOnOk);
    // The last recorded snapshot of the dialog as it opened.
    const auto& shown = dialogs.shown().back();
    // Exactly the expected button is checked, or none when checked is 0.
    for (int id : {CLengthUnitDlg::kIdMeters, CLengthUnitDlg::kIdFeet, CLengthUnitDlg::kIdMiles})
      EXPECT_EQ(shown.checks.at(id), id == c.checked ? 1 : 0) << id;
  }
}

TEST_F(SmallDialogs, LengthUnitShowsItsTextsAndReturnsTheChoice) {
  CLengthUnitDlg dlg;
  // Clicking Miles before OK sets m_nUnit to 2.
  dialogs.Next().Click(CLengthUnitDlg::kIdMiles).Ok();
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(dlg.m_nUnit, 2);
  const auto& shown = dialogs.shown().back();
  EXPECT_EQ(shown.caption, "Length Unit");
  EXPECT_EQ(shown.texts.at(CLengthUnitDlg::kIdFrame), "Length Units");
  EXPECT_EQ(shown.texts.at(CLengthUnitDlg::kIdFeet), "Feet");

  // Switches the text table to language 1; captions then come from g_uiText.
  SelectLanguage(1);
  CLengthUnitDlg zh;
  dialogs.Next().Cancel();
  EXPECT_EQ(zh.DoModal(), plat::IDCANCEL);
  EXPECT_EQ(zh.m_nUnit, -1);
  // Cancel leaves m_nUnit at -1 whatever is stored.
  EXPECT_EQ(dialogs.shown().back().caption, g_uiText[kTextLengthUnit]);
  EXPECT_NE(g_uiText[kTextLengthUnit], "Length Unit");
}

TEST_F(SmallDialogs, ViewPreferencesCopiesByMeaning) {
  CViewPrefDlg dlg;
  EXPECT_EQ(dlg.m_bDottedTrace, 0);
  EXPECT_EQ(dlg.m_bShowEventBar, 1);
  EXPECT_EQ(dlg.m_bShowGrid, 1);

  // Everything off, then cancelled: the members stay as set.
  dlg.m_bShowEventBar = 0;
  dlg.m_bShowGrid = 0;
  // The scripted check is discarded by Cancel.
  dialogs.Next().Check(CViewPrefDlg::kIdShowGrid, 1).Cancel();
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  EXPECT_EQ(dlg.m_bShowGrid, 0);
  EXPECT_EQ(dialogs.shown().back().caption, "View Preferences");
  // The snapshot holds the state at opening, so it shows the member's 0, not the scripted click.
  EXPECT_EQ(dialogs.shown().back().checks.at(CViewPrefDlg::kIdShowGrid), 0);

  // On OK each box is copied to its member.
  dialogs.Next().Check(CViewPrefDlg::kIdShowGrid, 1).Check(CViewPrefDlg::kIdDottedTrace, 1).Ok();
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(dlg.m_bShowGrid, 1);
  EXPECT_EQ(dlg.m_bDottedTrace, 1);
  // The event bar was opened unchecked and not touched, so it stays 0.
  EXPECT_EQ(dlg.m_bShowEventBar, 0);
  EXPECT_EQ(dialogs.shown().back().texts.at(CViewPrefDlg::kIdShowEventBar), "Show Event Bar");
}

// With the stock GUI font, every text of these dialogs shows in full, in
// both languages.
TEST_F(SmallDialogs, NoTextIsCut) {
  // Each language is checked with both dialogs.
  for (int language : {0, 1}) {
    SCOPED_TRACE(language == 0 ? "English" : "Chinese");
    SelectLanguage(language);
    std::vector<std::string> cut;
    // Collects the texts that do not fit their controls, each prefixed with the dialog caption.
    auto look = [&](plat::Dialog& d) {
      for (std::string& t : CutOffTexts(d)) cut.push_back(d.dialogTemplate().caption + ": " + t);
    };
    CLengthUnitDlg unit;
    dialogs.Next().Do(look).Cancel();
    unit.DoModal();
    CViewPrefDlg pref;
    dialogs.Next().Do(look).Cancel();
    pref.DoModal();
    EXPECT_EQ(cut, std::vector<std::string>{});
  }
  // Returns to English for later tests.
  SelectLanguage(0);
}

// If the text fits it is kept whole; otherwise the result is "..." followed by the last n-3
// characters, counted as characters, not bytes, with n given for each case below.
TEST(TraceNameShortening, KeepsTheEndOfTheName) {
  struct Case {
    int staticWidth, textWidth;
    std::string name, shown;
  };
  const Case cases[] = {
      {100, 100, "/data/a.sor", "/data/a.sor"},          // fits
      {100, 101, "/data/abcdefghijklmnop.sor", "...jklmnop.sor"},  // n = 14: the last 11
      {100, 101, "/x.sor", "...sor"},                    // shorter than n: its first three go
      {100, 101, "/abcdefg.sor", "...cdefg.sor"},        // 12 characters, n = 14
      {100, 101, "/abcdefghi.sor", "...cdefghi.sor"},    // exactly n
      {25, 200, "/data/a.sor", "..."},                   // n = 3: nothing left
      {10, 200, "/data/a.sor", "..."},                   // n < 3
      {65, 300, "/数据/光缆一号.sor", "...一号.sor"},       // n = 9: six characters, none split
  };
  // The failure message names the width and the name of the failing case.
  for (const Case& c : cases)
    EXPECT_EQ(ShortenTraceName(c.name, c.staticWidth, c.textWidth), c.shown) << c.staticWidth << " " << c.name;
}

class RemoveTrace : public SmallDialogs {
protected:
  // Three items, the middle one with an empty path, so it gets a disabled row.
  RemoveTrace() {
    dlg.m_items = {{plat::RGB(255, 0, 0), "/t/a.sor"}, {plat::RGB(0, 255, 0), ""}, {plat::RGB(0, 0, 255), "/t/c.sor"}};
    // The open-trace count is a global read by the dialog; the destructor resets it to 0.
    g_nOpenTraceCount = 3;
  }
  ~RemoveTrace() override { g_nOpenTraceCount = 0; }
  // Check box ids run consecutively from kIdCheck0, one per row.
  static int Check(int row) { return CRemoveTraceDlg::kIdCheck0 + row; }
  // A left click in the middle of a control, as the window system delivers it.
  static void ClickOn(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
  }
  // What the window system does when the window comes back into view.
  static void Expose(plat::Dialog& d) {
    // A show event triggers the dialog's re-enabling of its named rows.
    QShowEvent shown;
    QApplication::sendEvent(d.window(), &shown);
  }

  CRemoveTraceDlg dlg;
};

TEST_F(RemoveTrace, RowsFollowTheItemsAndOneCheckedRowIsTheSelection) {
  dialogs.Next()
      .Do([](plat::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "Remove Trace");
        EXPECT_EQ(d.GetDlgItemText(CRemoveTraceDlg::kIdReSelect), "ReSelect");
        EXPECT_TRUE(d.IsWindowEnabled(Check(0)));
        EXPECT_EQ(d.GetDlgItemText(CRemoveTraceDlg::kIdName0), "/t/a.sor");
        for (int id : {CRemoveTraceDlg::kIdColour0 + 1, CRemoveTraceDlg::kIdName0 + 1, Check(1), CRemoveTraceDlg::kIdNumber0 + 1})
          EXPECT_FALSE(d.IsWindowEnabled(id)) << "empty name: " << id;
        EXPECT_TRUE(d.IsWindowEnabled(Check(2)));
        for (int id : {CRemoveTraceDlg::kIdColour0 + 3, CRemoveTraceDlg::kIdName0 + 3, Check(3), CRemoveTraceDlg::kIdNumber0 + 3})
          EXPECT_FALSE(d.IsWindowEnabled(id)) << "beyond the items: " << id;
        EXPECT_EQ(d.GetDlgItemText(CRemoveTraceDlg::kIdName0 + 3), "");
        // Rows are numbered from 1, so the fourth row shows 4 even though it has no item.
        EXPECT_EQ(d.GetDlgItemText(CRemoveTraceDlg::kIdNumber0 + 3), "4");
      })
      .Click(Check(0))
      .Do([](plat::Dialog& d) {
        EXPECT_EQ(d.IsDlgButtonChecked(Check(0)), 1);
        EXPECT_FALSE(d.IsWindowEnabled(Check(1)));
        EXPECT_FALSE(d.IsWindowEnabled(Check(2)));
      })
      .Ok();
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  ASSERT_EQ(dlg.m_selected.size(), 1u);
  EXPECT_EQ(dlg.m_selected[0], "/t/a.sor");
  // A single checked row is accepted without any message box.
  EXPECT_TRUE(boxes.seen().empty());

  // The items and the selection persist between runs.
  dialogs.Next().Cancel();
  // The items and the earlier selection survive a cancelled run.
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  EXPECT_EQ(dlg.m_items.size(), 3u);
  EXPECT_EQ(dlg.m_selected.size(), 1u);
}

TEST_F(RemoveTrace, NoneOrSeveralCheckedKeepTheDialogOpen) {
  // Two message boxes are expected, one for each refused OK.
  boxes.AcceptOk(2);
  dialogs.Next()
      .Ok()
      .Do([](plat::Dialog& d) { EXPECT_FALSE(d.IsEnded()); })
      .Click(Check(0))
      // Shown again (uncovered), the window enables the named rows, so a
      // second box can be checked.
      .Do([](plat::Dialog& d) {
        EXPECT_FALSE(d.IsWindowEnabled(Check(2)));
        // Exposing re-enables only rows whose item has a name.
        Expose(d);
        EXPECT_TRUE(d.IsWindowEnabled(Check(2)));
        EXPECT_FALSE(d.IsWindowEnabled(Check(1))) << "no name, no row";
      })
      .Click(Check(2))
      .Ok()
      .Do([](plat::Dialog& d) { EXPECT_FALSE(d.IsEnded()); })
      .Cancel();
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  // No checked row gives the first message and two checked rows give the second; both keep the
  // dialog open.
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Select one trace !", "Select only one trace !"}));
  EXPECT_EQ(boxes.seen()[0].caption, "OTDR");
}

// The real window with its own event loop: greying a check box repaints
// the dialog, and that must not enable the other rows again.
TEST_F(RemoveTrace, AClickedRowKeepsTheOthersGreyThroughTheRepaintsItCauses) {
  // Turns off scripting so the dialog runs its own event loop; the previous driver is restored
  // once DoModal returns.
  const plat::DialogDriver scripted = plat::SetDialogDriver(nullptr);
  // Queued, the lambda runs only after DoModal's event loop has started.
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        QWidget* w = QApplication::activeModalWidget();
        // If another window is up, ends the dialog so DoModal cannot hang.
        if (w == nullptr || dlg.window() != w) {
          ADD_FAILURE() << "the dialog is not up";
          dlg.EndDialog(plat::IDCANCEL);
          return;
        }
        // Processing events and forcing repaints several times delivers the paint events that must
        // not re-enable the rows.
        auto settle = [w] {
          for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            w->repaint();
          }
        };
        settle();
        ASSERT_TRUE(dlg.IsWindowEnabled(Check(2)));
        ClickOn(dlg.GetDlgItem(Check(0)));
        settle();
        EXPECT_EQ(dlg.IsDlgButtonChecked(Check(0)), 1);
        EXPECT_FALSE(dlg.IsWindowEnabled(Check(2)));
        ClickOn(dlg.GetDlgItem(Check(2)));
        settle();
        // A click on the greyed box does not check it.
        EXPECT_EQ(dlg.IsDlgButtonChecked(Check(2)), 0);
        // Shown again, the named rows are enabled again.
        Expose(dlg);
        settle();
        EXPECT_TRUE(dlg.IsWindowEnabled(Check(2)));
        ClickOn(dlg.GetDlgItem(plat::IDOK));
        // Ends the dialog if OK did not, so DoModal returns.
        if (!dlg.IsEnded()) dlg.EndDialog(plat::IDCANCEL);
      },
      Qt::QueuedConnection);
  const int result = dlg.DoModal();
  plat::SetDialogDriver(scripted);
  EXPECT_EQ(result, plat::IDOK);
  EXPECT_EQ(dlg.m_selected, std::vector<std::string>{"/t/a.sor"});
  EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(RemoveTrace, ReSelectClearsAndEnablesTheOpenTracesRows) {
  // Two open traces, fewer than the three items.
  g_nOpenTraceCount = 2;
  dialogs.Next()
      .Click(Check(0))
      .Click(CRemoveTraceDlg::kIdReSelect)
      .Do([](plat::Dialog& d) {
        // ReSelect clears every check box.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d.IsDlgButtonChecked(Check(i)), 0) << i;
        EXPECT_TRUE(d.IsWindowEnabled(Check(0)));
        // Rows are enabled by the open-trace count, not by which items have names.
        EXPECT_TRUE(d.IsWindowEnabled(Check(1))) << "by the open count, not the items";
        EXPECT_FALSE(d.IsWindowEnabled(Check(2)));
        EXPECT_FALSE(d.IsWindowEnabled(Check(3)));
      })
      .Click(Check(0))
      .Ok();
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(dlg.m_selected, std::vector<std::string>{"/t/a.sor"});

  // A checked row without an item is not counted.
  g_nOpenTraceCount = 4;
  // One message box is expected, for the refused OK.
  boxes.AcceptOk();
  // Row 3 is enabled by the count of 4 but has no item, so checking it counts as no selection.
  dialogs.Next().Click(CRemoveTraceDlg::kIdReSelect).Click(Check(3)).Ok().Cancel();
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Select one trace !"});
  // The selection from the earlier run is gone as well.
  EXPECT_TRUE(dlg.m_selected.empty());
}

TEST_F(RemoveTrace, ALongPathIsShortenedAndTheColourBoxIsSolid) {
  dlg.m_items[0].path = "/a/very/long/folder/name/that/does/not/fit/the/row/at/all/in/any/font/trace.sor";
  QImage shot;
  plat::Rect box;
  dialogs.Next()
      .Do([&](plat::Dialog& d) {
        const std::string shown = d.GetDlgItemText(CRemoveTraceDlg::kIdName0);
        const int w = d.GetDlgItemRect(CRemoveTraceDlg::kIdName0).Width();
        // The displayed text must be exactly what ShortenTraceName returns for this control width
        // and text extent.
        EXPECT_EQ(shown, ShortenTraceName(dlg.m_items[0].path, w, d.GetTextExtent(dlg.m_items[0].path).cx));
        EXPECT_EQ(shown.substr(0, 3), "...");
        EXPECT_TRUE(shown.ends_with("trace.sor"));
        box = d.GetDlgItemRect(CRemoveTraceDlg::kIdColour0);
        // Grabs the window image while the dialog is still up.
        shot = d.window()->grab().toImage();
      })
      .Cancel();
  dlg.DoModal();
  ASSERT_FALSE(shot.isNull());
  ASSERT_GT(box.Width(), 6);
  // Samples the middle row of the colour box, two pixels in from each side, which must all be the
  // first item's red.
  const int y = (box.top + box.bottom) / 2;
  for (int x = box.left + 2; x < box.right - 2; ++x) EXPECT_EQ(shot.pixelColor(x, y), QColor(255, 0, 0)) << x;
}

TEST_F(RemoveTrace, TheUserMessageShowsItsBoxAndReturnsZero) {
  boxes.AcceptOk();
  // The handler shows its message box and returns 0.
  EXPECT_EQ(dlg.OnUserMessage(), 0);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"   处理用户自定义消息   "});
}

}  // namespace
