// The larger Print Options dialog: its opening state and its two rules.

#include <gtest/gtest.h>

#include "reports/print_option2_dlg.h"
#include "uitext/ui_text.h"
#include "support/qt_application.h"
#include "support/scripted_dialogs.h"

namespace {

using D = CPrintOption2Dlg;

TEST(PrintOption2Dlg, OpensAllCheckedWithOnlySeparatedTablesSelectable) {
  InitLanguageStrings();
  SelectLanguage(0);
  ScriptedDialogs dialogs;
  D dlg;
  // All four flags start opposite to what the test expects, so each check below fails unless the
  // Do step really ran and overwrote them.
  bool combinedTables = true, currentTables = true, separatedTables = false, grid = false;
  // Enabled states can only be read while the dialog is open, so this step reads them before Ok
  // closes it. The caption and check states are read afterwards from the record in
  // dialogs.shown().
  dialogs.Next()
      .Do([&](plat::Dialog& d) {
        combinedTables = d.IsWindowEnabled(D::IDC_EVENT_TABLE_COMBINED);
        currentTables = d.IsWindowEnabled(D::IDC_EVENT_TABLE_CURRENT);
        separatedTables = d.IsWindowEnabled(D::IDC_EVENT_TABLE_SEPARATED);
        grid = d.IsWindowEnabled(D::IDC_SHOW_GRID);
      })
      .Ok();
  ASSERT_EQ(dlg.DoModal(), plat::IDOK);
  const auto& shown = dialogs.shown().back();
  EXPECT_EQ(shown.caption, "Print Options");
  for (int id : {D::IDC_EVENT_TABLE, D::IDC_TRACE_INFORMATION, D::IDC_SHOW_MARKER, D::IDC_PARAMETERS, D::IDC_TRACE,
                 D::IDC_SHOW_GRID, D::IDC_MARKER_INFORMATION})
    EXPECT_EQ(shown.checks.at(id), 1) << id;
  for (int id : {D::IDC_TRACE_BOX_COMBINED, D::IDC_TRACE_BOX_SEPARATED, D::IDC_TRACE_BOX_CURRENT,
                 D::IDC_EVENT_TABLE_COMBINED, D::IDC_EVENT_TABLE_SEPARATED, D::IDC_EVENT_TABLE_CURRENT})
    EXPECT_EQ(shown.checks.at(id), 0) << id;
  EXPECT_FALSE(combinedTables);
  EXPECT_FALSE(currentTables);
  EXPECT_TRUE(separatedTables);
  EXPECT_TRUE(grid);
  // -1 means no choice in that radio group; the trace box and event table radios all opened
  // unchecked.
  EXPECT_EQ(dlg.m_nTraceBoxChoice, -1);
  EXPECT_EQ(dlg.m_nEventTableChoice, -1);
}

TEST(PrintOption2Dlg, SeparatedTraceBoxesGreyMarkerInformationAndTraceGatesItsOptions) {
  InitLanguageStrings();
  SelectLanguage(0);
  ScriptedDialogs dialogs;
  D dlg;
  std::vector<bool> marker;
  bool gridAfterTraceOff = true, markerAfterTraceOff = true;
  // Each call adds one entry, so marker records Marker Information's enabled state once per look,
  // in script order.
  auto look = [&](plat::Dialog& d) { marker.push_back(d.IsWindowEnabled(D::IDC_MARKER_INFORMATION)); };
  dialogs.Next()
      .Click(D::IDC_TRACE_BOX_SEPARATED)
      .Do(look)
      .Click(D::IDC_TRACE_BOX_CURRENT)
      .Do(look)
      .Click(D::IDC_TRACE_BOX_SEPARATED)
      .Click(D::IDC_TRACE_BOX_COMBINED)
      .Do(look)
      .Click(D::IDC_TRACE)
      .Do([&](plat::Dialog& d) {
        gridAfterTraceOff = d.IsWindowEnabled(D::IDC_SHOW_GRID);
        markerAfterTraceOff = d.IsWindowEnabled(D::IDC_SHOW_MARKER);
      })
      .Ok();
  ASSERT_EQ(dlg.DoModal(), plat::IDOK);
  // Separated trace boxes grey Marker Information. Current enables it again. Combined, clicked
  // after Separated once more, leaves it enabled.
  EXPECT_EQ(marker, (std::vector<bool>{false, true, true}));
  EXPECT_FALSE(gridAfterTraceOff);
  EXPECT_FALSE(markerAfterTraceOff);
  // Combined was the last trace box radio clicked, and the stored choice reads 0.
  EXPECT_EQ(dlg.m_nTraceBoxChoice, 0);
  EXPECT_EQ(dlg.m_bTrace, 0);
  EXPECT_EQ(dlg.m_bShowGrid, 1);  // greyed, not cleared
}

}  // namespace
