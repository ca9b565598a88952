// Print Option as the running program offers it: the application installs
// the dialog behind the menu's command, and OK keeps the choice and writes
// the report settings beside the current folder's files.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/command_router.h"
#include "reports/print_option_dlg.h"
#include "resources/command_ids.h"
#include "shell/app_fixture.h"
#include "support/scripted_dialogs.h"

namespace {

class PrintOptionApp : public shelltest::AppTest {};

TEST_F(PrintOptionApp, TheMenuCommandOpensTheDialogTheApplicationInstalled) {
  ASSERT_TRUE(Start());
  dialogs.Choose(WriteSor("a.sor"));
  app->OnFileOpen();
  ScriptedDialogs shown;
  shown.Next().Click(CPrintOptionDlg::IDC_LAYOUT_MULTI).Click(CPrintOptionDlg::IDC_PER_PAGE_6).Ok();
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_PRINT_OPTION));
  ASSERT_EQ(shown.shown().size(), 1u);
  EXPECT_EQ(shown.shown()[0].templateId, CPrintOptionDlg::IDD);
  EXPECT_EQ(doc().m_printOptions.nLayout, 1);
  EXPECT_EQ(doc().m_printOptions.nTracesPerPage, 2);
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/ConfigReport.ini"));
}

}  // namespace
