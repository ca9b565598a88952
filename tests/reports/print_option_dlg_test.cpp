// The Print Options dialog driven as a person would: which controls show,
// grey and check as the layout and the items are chosen.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

#include "document/otdr_doc.h"
#include "platform/filedialog.h"
#include "reports/print_option_dlg.h"
#include "uitext/ui_text.h"
#include "support/qt_application.h"
#include "support/scripted_dialogs.h"

namespace {

using D = CPrintOptionDlg;

// A snapshot of the dialog's controls keyed by control id: hidden, enabled and check state.
struct State {
  std::map<int, bool> hidden, enabled;
  std::map<int, int> checked;
};

// Walks the dialog template's controls, so the snapshot covers exactly the declared ids. An id
// with no widget is skipped, so a later lookup through the maps' operator[] reads false or 0 for
// it.
State Look(plat::Dialog& dlg) {
  State s;
  for (const auto& c : dlg.dialogTemplate().controls) {
    QWidget* w = dlg.GetDlgItem(c.id);
    if (!w) continue;
    s.hidden[c.id] = w->isHidden();
    s.enabled[c.id] = w->isEnabled();
    s.checked[c.id] = dlg.IsDlgButtonChecked(c.id);
  }
  return s;
}

class PrintOptionDlgTest : public ::testing::Test {
protected:
  PrintOptionDlgTest() {
    InitLanguageStrings();
    SelectLanguage(0);
    // g_nCombinedClicks outlives each dialog and counts how often Combined is applied. It is
    // zeroed here and in the destructor so one test's count cannot leak into another.
    g_nCombinedClicks = 0;
  }
  ~PrintOptionDlgTest() override { g_nCombinedClicks = 0; }

  // Every item on, as the document's defaults are.
  static void AllItems(D& dlg) {
    dlg.m_bTraceInfo = dlg.m_bTrace = dlg.m_bShowGrid = dlg.m_bShowMarker = 1;
    dlg.m_bFiberInfo = dlg.m_bEventTable = dlg.m_bMarkerInfo = 1;
  }

  ScriptedDialogs dialogs;
};

// Each array lists its group box id first and its radios after it; RadiosOffTheirGroup reads
// ids[0] as the frame and the rest as radios.
constexpr int kPerPage[] = {D::IDC_NUM_PAGE_GROUP, D::IDC_PER_PAGE_2, D::IDC_PER_PAGE_4, D::IDC_PER_PAGE_6,
                            D::IDC_PER_PAGE_8};
constexpr int kEventOption[] = {D::IDC_EVENT_OPTION_GROUP, D::IDC_EVENT_CURRENT, D::IDC_EVENT_ALL};

// Where a group box's radios overlap its frame, its title or each other,
// as the window lays them out in the stock font: the room inside a frame
// is what the style leaves below the title and inside the lines.
std::vector<std::string> RadiosOffTheirGroup(plat::Dialog& d, const int* ids, size_t count) {
  std::vector<std::string> out;
  auto* box = qobject_cast<QGroupBox*>(d.GetDlgItem(ids[0]));
  // A first id that is not a QGroupBox is reported as a single failure instead of being used.
  if (box == nullptr) return {"no group box"};
  QStyleOptionGroupBox opt;
  opt.initFrom(box);
  opt.text = box->title();
  opt.textAlignment = box->alignment();
  opt.lineWidth = 1;
  opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  // subControlRect answers in the box's own coordinates. Translating by box->pos() moves the
  // rectangles into the box's parent's coordinates, where the radios' geometry() is compared.
  const QRect inside = box->style()
                           ->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxContents, box)
                           .translated(box->pos());
  const QRect title =
      box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box).translated(box->pos());
  std::vector<QRect> taken;
  // Starts at 1 to skip the group box. Each radio is checked against the frame's inside, the title
  // and every earlier radio, so an overlap between two radios is reported once, by the later
  // radio.
  for (size_t i = 1; i < count; ++i) {
    QWidget* r = d.GetDlgItem(ids[i]);
    const QRect at = r->geometry();
    const std::string name = r->property("text").toString().toStdString();
    auto text = [](const QRect& q) {
      return std::to_string(q.x()) + "," + std::to_string(q.y()) + " " + std::to_string(q.width()) + "x" +
             std::to_string(q.height());
    };
    // contains() needs the whole radio inside. With an inside of 8,18 100x30, whose rows end at y
    // 47, a radio at 10,20 80x16 passes, but one 36 tall would reach y 55 and be reported.
    if (!inside.contains(at)) out.push_back(name + " at " + text(at) + " leaves the frame's inside " + text(inside));
    if (at.intersects(title)) out.push_back(name + " touches the title");
    for (const QRect& other : taken)
      if (at.intersects(other)) out.push_back(name + " overlaps the radio before it");
    taken.push_back(at);
  }
  return out;
}

// Normal layout (0) hides both the per-page group and the event-option group, and the logo path
// and browse controls open grey.
TEST_F(PrintOptionDlgTest, OpensOnNormalWithTheUiTextsAndNeitherGroup) {
  D dlg;
  AllItems(dlg);
  dlg.m_nLayout = 0;
  State s;
  dialogs.Next().Do([&](plat::Dialog& d) { s = Look(d); }).Ok();
  ASSERT_EQ(dlg.DoModal(), plat::IDOK);
  const auto& shown = dialogs.shown().back();
  EXPECT_EQ(shown.caption, "Print Options");
  EXPECT_EQ(shown.texts.at(D::IDC_LAYOUT_COMBINED), "Visable Trace");
  EXPECT_EQ(shown.texts.at(D::IDC_EVENT_CURRENT), "Current Tab");
  EXPECT_EQ(shown.texts.at(D::IDC_EVENT_ALL), "All Visble Tab");
  EXPECT_EQ(shown.texts.at(D::IDC_PRINT_TRACE_INFO), "Trace Information");
  EXPECT_EQ(shown.texts.at(D::IDC_PER_PAGE_6), "6");
  for (int id : kPerPage) EXPECT_TRUE(s.hidden[id]) << id;
  for (int id : kEventOption) EXPECT_TRUE(s.hidden[id]) << id;
  EXPECT_FALSE(s.enabled[D::IDC_LOGO_PATH]);
  EXPECT_FALSE(s.enabled[D::IDC_LOGO_BROWSE]);
  EXPECT_EQ(dlg.m_nLayout, 0);
  EXPECT_EQ(dlg.m_bEventTable, 1);
}

// Switching to Multi Trace while m_nPerPage is unset checks the "4" radio (index 1). It greys
// every item but the event table and turns the event table off.
TEST_F(PrintOptionDlgTest, MultiTraceWithNoStoredIndexChecksFourOnly) {
  D dlg;
  AllItems(dlg);
  dlg.m_nLayout = 0;
  State s;
  dialogs.Next().Click(D::IDC_LAYOUT_MULTI).Do([&](plat::Dialog& d) { s = Look(d); }).Ok();
  ASSERT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(s.checked[D::IDC_PER_PAGE_2], 0);
  EXPECT_EQ(s.checked[D::IDC_PER_PAGE_4], 1);
  EXPECT_EQ(s.checked[D::IDC_PER_PAGE_6], 0);
  EXPECT_EQ(s.checked[D::IDC_PER_PAGE_8], 0);
  for (int id : kPerPage) EXPECT_FALSE(s.hidden[id]) << id;
  for (int id : kEventOption) EXPECT_TRUE(s.hidden[id]) << id;
  for (int id : {D::IDC_PRINT_TRACE, D::IDC_PRINT_SHOW_GRID, D::IDC_PRINT_SHOW_MARKER, D::IDC_PRINT_FIBER_INFO,
                 D::IDC_PRINT_MARKER_INFO, D::IDC_PRINT_TRACE_INFO})
    EXPECT_FALSE(s.enabled[id]) << id;
  EXPECT_TRUE(s.enabled[D::IDC_PRINT_EVENT_TABLE]);
  EXPECT_EQ(s.checked[D::IDC_PRINT_EVENT_TABLE], 0);
  EXPECT_EQ(dlg.m_nLayout, 1);
  EXPECT_EQ(dlg.m_nPerPage, 1);
  EXPECT_EQ(dlg.m_bEventTable, 0);
}

// Per-page indices 0..3 stand for the radios 2, 4, 6 and 8: m_nPerPage 2 opens on "6", and the
// last click, "8", leaves 3.
TEST_F(PrintOptionDlgTest, InMultiTraceTwoPerPageAndTheEventTableExcludeEachOther) {
  D dlg;
  AllItems(dlg);
  dlg.m_nLayout = 1;
  dlg.m_nPerPage = 2;
  dlg.m_bEventTable = 0;
  std::vector<State> states;
  auto look = [&](plat::Dialog& d) { states.push_back(Look(d)); };
  dialogs.Next()
      .Do(look)
      .Click(D::IDC_PRINT_EVENT_TABLE)
      .Do(look)
      .Click(D::IDC_PRINT_EVENT_TABLE)
      .Click(D::IDC_PER_PAGE_2)
      .Do(look)
      .Click(D::IDC_PER_PAGE_8)
      .Do(look)
      .Ok();
  ASSERT_EQ(dlg.DoModal(), plat::IDOK);
  ASSERT_EQ(states.size(), 4u);
  EXPECT_EQ(states[0].checked[D::IDC_PER_PAGE_6], 1);
  EXPECT_TRUE(states[0].enabled[D::IDC_PER_PAGE_2]);
  EXPECT_FALSE(states[1].enabled[D::IDC_PER_PAGE_2]);  // event table on greys "2"
  EXPECT_FALSE(states[2].enabled[D::IDC_PRINT_EVENT_TABLE]);  // "2" greys the event table
  EXPECT_TRUE(states[3].enabled[D::IDC_PRINT_EVENT_TABLE]);
  EXPECT_EQ(dlg.m_nPerPage, 3);
}

// The rule already holds at first paint: m_nPerPage 0 ("2") greys the event table before any
// click. Cancel suffices because only the opening state is looked at.
TEST_F(PrintOptionDlgTest, OpeningOnMultiTraceWithTwoPerPageGreysTheEventTable) {
  D dlg;
  AllItems(dlg);
  dlg.m_nLayout = 1;
  dlg.m_nPerPage = 0;
  dlg.m_bEventTable = 0;
  State s;
  dialogs.Next().Do([&](plat::Dialog& d) { s = Look(d); }).Cancel();
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  EXPECT_EQ(s.checked[D::IDC_PER_PAGE_2], 1);
  EXPECT_FALSE(s.enabled[D::IDC_PRINT_EVENT_TABLE]);
}

// Each Combined click adds to g_nCombinedClicks. Only the application that makes the count 1 turns
// the event table off, so a second Combined keeps the table the person switched back on.
TEST_F(PrintOptionDlgTest, CombinedSwitchesTheEventTableOffOnlyTheFirstTimeInARow) {
  D dlg;
  AllItems(dlg);
  dlg.m_nLayout = 0;
  std::vector<State> states;
  auto look = [&](plat::Dialog& d) { states.push_back(Look(d)); };
  dialogs.Next()
      .Click(D::IDC_LAYOUT_COMBINED)
      .Do(look)
      .Click(D::IDC_PRINT_EVENT_TABLE)  // on again: the event option shows
      .Do(look)
      .Click(D::IDC_LAYOUT_COMBINED)  // applied a second time: kept on
      .Do(look)
      .Ok();
  ASSERT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(states[0].checked[D::IDC_PRINT_EVENT_TABLE], 0);
  for (int id : kEventOption) EXPECT_TRUE(states[0].hidden[id]) << id;
  for (int id : kPerPage) EXPECT_TRUE(states[0].hidden[id]) << id;
  for (int id : kEventOption) EXPECT_FALSE(states[1].hidden[id]) << id;
  // Turning the event table on under Combined reveals the event-option group with Current Tab
  // checked (m_nEventOption 0), and also greys the "2" per-page radio.
  EXPECT_EQ(states[1].checked[D::IDC_EVENT_CURRENT], 1);
  EXPECT_FALSE(states[1].enabled[D::IDC_PER_PAGE_2]);
  EXPECT_EQ(states[2].checked[D::IDC_PRINT_EVENT_TABLE], 1);
  EXPECT_EQ(g_nCombinedClicks, 2);
  // Layout index 2 is Combined; the two clicks are the only applications so far.
  EXPECT_EQ(dlg.m_nLayout, 2);
  EXPECT_EQ(dlg.m_bEventTable, 1);
  EXPECT_EQ(dlg.m_nEventOption, 0);

  // Opening on Combined counts as applying it: the count survives the
  // dialog, so only a fresh run of Normal or Multi Trace resets it.
  D again;
  AllItems(again);
  again.m_nLayout = 2;
  again.m_nEventOption = 1;
  dialogs.Next().Ok();
  ASSERT_EQ(again.DoModal(), plat::IDOK);
  EXPECT_EQ(again.m_bEventTable, 1);
  // Opening on Combined raised the count from 2 to 3; since that is past 1, the event table stayed
  // on.
  EXPECT_EQ(g_nCombinedClicks, 3);

  // With the count back at 0, opening on Combined is the first application and turns the event
  // table off.
  g_nCombinedClicks = 0;
  D fresh;
  AllItems(fresh);
  fresh.m_nLayout = 2;
  dialogs.Next().Ok();
  ASSERT_EQ(fresh.DoModal(), plat::IDOK);
  EXPECT_EQ(fresh.m_bEventTable, 0);
}

// Leaving Multi Trace for Normal sets the per-page and event-option choices to -1 and the event
// table back on, and does not count as a Combined click.
TEST_F(PrintOptionDlgTest, NormalAfterMultiTraceClearsThePerPageAndEventChoices) {
  D dlg;
  AllItems(dlg);
  dlg.m_nLayout = 1;
  dlg.m_nPerPage = 3;
  dialogs.Next().Click(D::IDC_LAYOUT_NORMAL).Ok();
  ASSERT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(dlg.m_nLayout, 0);
  EXPECT_EQ(dlg.m_nPerPage, -1);
  EXPECT_EQ(dlg.m_nEventOption, -1);
  EXPECT_EQ(dlg.m_bEventTable, 1);
  EXPECT_EQ(g_nCombinedClicks, 0);
}

// Unchecking Trace greys Grid and Marker and also unchecks them, so both flags end 0. Checking
// Logo enables its path and browse controls.
TEST_F(PrintOptionDlgTest, TraceGatesGridAndMarkerAndLogoGatesItsPath) {
  D dlg;
  AllItems(dlg);
  dlg.m_nLayout = 0;
  std::vector<State> states;
  auto look = [&](plat::Dialog& d) { states.push_back(Look(d)); };
  dialogs.Next().Click(D::IDC_PRINT_TRACE).Do(look).Click(D::IDC_PRINT_LOGO).Do(look).Ok();
  ASSERT_EQ(dlg.DoModal(), plat::IDOK);
  for (int id : {D::IDC_PRINT_SHOW_GRID, D::IDC_PRINT_SHOW_MARKER}) {
    EXPECT_FALSE(states[0].enabled[id]) << id;
    EXPECT_EQ(states[0].checked[id], 0) << id;
  }
  EXPECT_TRUE(states[1].enabled[D::IDC_LOGO_PATH]);
  EXPECT_TRUE(states[1].enabled[D::IDC_LOGO_BROWSE]);
  EXPECT_EQ(dlg.m_bTrace, 0);
  EXPECT_EQ(dlg.m_bShowGrid, 0);
  EXPECT_EQ(dlg.m_bShowMarker, 0);
  EXPECT_EQ(dlg.m_bLogo, 1);
}

// The file dialog handler is swapped for one that hands out scripted answers in order: the first
// Browse accepts a bitmap, the second is cancelled. The handler before is restored after DoModal.
TEST_F(PrintOptionDlgTest, BrowseTakesTheChosenBitmapAndCancelKeepsThePath) {
  std::vector<plat::FileDialogRequest> asked;
  std::vector<plat::FileDialogAnswer> answers = {{true, "/logos/Company.Bmp", 1}, {false, "", 0}};
  auto previous = plat::SetFileDialogHandler([&](const plat::FileDialogRequest& r) {
    asked.push_back(r);
    auto a = answers.front();
    answers.erase(answers.begin());
    return a;
  });
  D dlg;
  AllItems(dlg);
  dlg.m_nLayout = 0;
  dlg.m_bLogo = 1;
  dlg.m_strLogoFile = "old.bmp";
  std::string shownAfterCancel;
  dialogs.Next()
      .Click(D::IDC_LOGO_BROWSE)
      .Click(D::IDC_LOGO_BROWSE)
      .Do([&](plat::Dialog& d) { shownAfterCancel = d.GetDlgItemText(D::IDC_LOGO_PATH); })
      .Ok();
  ASSERT_EQ(dlg.DoModal(), plat::IDOK);
  plat::SetFileDialogHandler(previous);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[0].open);
  ASSERT_EQ(asked[0].filters.size(), 1u);
  EXPECT_EQ(asked[0].filters[0].description, "Image Files (*.Bmp)");
  // The cancelled Browse keeps the accepted path, both in the edit box and in m_strLogoFile after
  // OK.
  EXPECT_EQ(shownAfterCancel, "/logos/Company.Bmp");
  EXPECT_EQ(dlg.m_strLogoFile, "/logos/Company.Bmp");
}

// RunPrintOptionDialog copies a PrintOptions into the dialog and, on OK, back out. Layout,
// per-page index and event table change here, while bTraceInfo, only greyed, and the logo path
// come back as they went in.
TEST_F(PrintOptionDlgTest, TheCommandsRunCopiesTheOptionsInAndBackOnlyOnOk) {
  PrintOptions options;  // the document's defaults: Normal, every item on
  options.bLogo = 1;
  options.strLogoPath = "/logos/a.bmp";
  dialogs.Next().Click(D::IDC_LAYOUT_MULTI).Click(D::IDC_PER_PAGE_8).Ok();
  ASSERT_EQ(RunPrintOptionDialog(options), plat::IDOK);
  EXPECT_EQ(options.nLayout, 1);
  EXPECT_EQ(options.nTracesPerPage, 3);
  EXPECT_EQ(options.bEventTable, 0);
  EXPECT_EQ(options.bTraceInfo, 1);  // greyed, not cleared
  EXPECT_EQ(options.strLogoPath, "/logos/a.bmp");

  // Cancel after clicking Normal must leave layout and per-page at their values from the first
  // run, 1 and 3.
  const PrintOptions before = options;
  dialogs.Next().Click(D::IDC_LAYOUT_NORMAL).Cancel();
  ASSERT_EQ(RunPrintOptionDialog(options), plat::IDCANCEL);
  EXPECT_EQ(options.nLayout, before.nLayout);
  EXPECT_EQ(options.nTracesPerPage, before.nTracesPerPage);
}

}  // namespace

namespace {

// Checks both radio groups with the real style and font: the per-page group while Multi Trace
// shows it, then the event-option group once Combined plus the event table reveal it. CutOffTexts
// output from both moments is gathered into cut, and all three lists must be empty.
TEST_F(PrintOptionDlgTest, RadioButtonsSitInsideTheirGroupsFramesUncut) {
  D dlg;
  AllItems(dlg);
  dlg.m_nLayout = 1;
  std::vector<std::string> perPage, eventOption, cut;
  dialogs.Next()
      .Do([&](plat::Dialog& d) {
        // An ASSERT inside the lambda returns only from the lambda; the test still fails, and
        // perPage stays empty.
        ASSERT_FALSE(d.GetDlgItem(D::IDC_NUM_PAGE_GROUP)->isHidden());
        perPage = RadiosOffTheirGroup(d, kPerPage, std::size(kPerPage));
        cut = CutOffTexts(d);
      })
      .Click(D::IDC_LAYOUT_COMBINED)
      .Click(D::IDC_PRINT_EVENT_TABLE)
      .Do([&](plat::Dialog& d) {
        ASSERT_FALSE(d.GetDlgItem(D::IDC_EVENT_OPTION_GROUP)->isHidden());
        eventOption = RadiosOffTheirGroup(d, kEventOption, std::size(kEventOption));
        for (const std::string& c : CutOffTexts(d)) cut.push_back(c);
      })
      .Ok();
  ASSERT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(perPage, std::vector<std::string>{});
  EXPECT_EQ(eventOption, std::vector<std::string>{});
  EXPECT_EQ(cut, std::vector<std::string>{});
}

}  // namespace
