// The pass/fail thresholds dialog and its command.

#include <gtest/gtest.h>

#include <QAction>

#include <fstream>
#include <sstream>

#include "platform/command_router.h"
#include "platform/profile.h"
#include "resources/command_ids.h"
#include "shell/app_fixture.h"
#include "shell/pass_fail_dlg.h"
#include "uitext/ui_text.h"
#include "support/scripted_dialogs.h"

namespace {

using Dlg = CPassFailDlg;

// Reads in binary mode so the "\r\n" line ends the dialog writes are compared byte for byte.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The six keys Default writes into each section, in this order and with these values, which match
// the edit texts checked in the Default test; "Link  Loss" keeps its two spaces, as the key
// lookups below do too.
const char* const kSixKeys =
    "Splice Loss=1\r\nConnector Loss=1\r\nEvent Relf=40\r\nEvent Atte=0.5\r\nLink  Loss=45\r\nLink ORL=30\r\n";

class PassFailTest : public ::testing::Test {
protected:
  // Loads the strings and picks language 0, whose texts are the English captions and labels the
  // tests compare against.
  PassFailTest() {
    InitLanguageStrings();
    SelectLanguage(0);
  }
  // Points into the per-test temporary directory, so every test starts with no thresholds file
  // unless it writes one.
  std::string Ini() const { return dir.path() + "/thresholds.ini"; }
  // Runs the dialog on the file with the script's steps, then OK.
  void Run(Dlg& dlg, std::function<void(plat::Dialog&)> steps) {
    // Set before DoModal so the dialog reads and writes the test's file instead of its default
    // one.
    dlg.m_strIniFile = Ini();
    // Queued before DoModal, because DoModal only returns once the scripted OK closes the dialog.
    dialogs.Next().Do(std::move(steps)).Ok();
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  }
  sorfix::TempDir dir;
  ScriptedDialogs dialogs;
};

TEST_F(PassFailTest, OpensWithItsTextsAllCheckedAndEmptyEdits) {
  Dlg dlg;
  EXPECT_EQ(dlg.m_strAttenUnit, "") << "all strings start empty";
  Run(dlg, [](plat::Dialog&) {});
  const auto& shown = dialogs.shown().at(0);
  EXPECT_EQ(shown.templateId, 248);
  EXPECT_EQ(shown.caption, "Pass/Fail...");
  const std::map<int, std::string> texts = {
      {1268, "Wavelength"}, {1306, "All select"}, {1307, "Splice Loss"}, {1308, "Connector Loss"},
      {1309, "Relf"},       {1310, "Atte."},      {1311, "Link loss"},   {1312, "Link ORL"},
      {1320, "Default"},    {1, "OK"},            {2, "Cancel"},         {1319, ""},
  };
  for (const auto& [id, text] : texts) EXPECT_EQ(shown.texts.at(id), text) << id;
  // Edits 1313 to 1318, one per row, start empty because no file exists yet.
  for (int id = 1313; id <= 1318; ++id) EXPECT_EQ(shown.texts.at(id), "") << id;
  // 1306 is All select and 1307 to 1312 are the six row boxes; all start checked.
  for (int id = 1306; id <= 1312; ++id) EXPECT_EQ(shown.checks.at(id), 1) << id;
  // A sum of 6 over the six 0/1 flags means every row flag is set.
  EXPECT_EQ(dlg.m_bSpliceLoss + dlg.m_bConnectorLoss + dlg.m_bEventRelf + dlg.m_bEventAtte + dlg.m_bLinkLoss +
                dlg.m_bLinkOrl,
            6);
  EXPECT_EQ(dlg.m_strAttenUnit, "") << "the empty member blanked the unit label";
}

TEST_F(PassFailTest, AllSelectAndRowBoxes) {
  Dlg dlg;
  Run(dlg, [&](plat::Dialog& d) {
    d.Click(1306);  // off
    for (int id = 1307; id <= 1312; ++id) EXPECT_EQ(d.IsDlgButtonChecked(id), 0) << id;
    for (int id = 1313; id <= 1318; ++id) EXPECT_FALSE(d.IsWindowEnabled(id)) << id;
    // The members follow the boxes while the dialog is still open, not only after OK.
    EXPECT_EQ(dlg.m_bSpliceLoss + dlg.m_bLinkOrl + dlg.m_bEventAtte, 0);
    d.Click(1306);  // on again
    for (int id = 1307; id <= 1312; ++id) EXPECT_EQ(d.IsDlgButtonChecked(id), 1) << id;
    for (int id = 1313; id <= 1318; ++id) EXPECT_TRUE(d.IsWindowEnabled(id)) << id;
    d.Click(1308);  // Connector Loss off: only its edit greys
    // A row box greys the edit six ids above it: 1308 maps to 1314, and 1311 to 1317 below.
    for (int id = 1313; id <= 1318; ++id) EXPECT_EQ(d.IsWindowEnabled(id), id != 1314) << id;
    EXPECT_EQ(d.IsDlgButtonChecked(1306), 1) << "a row leaves All select as it is";
    d.Click(1311);  // Link Loss: edit 1317
    EXPECT_FALSE(d.IsWindowEnabled(1317));
    EXPECT_FALSE(d.IsWindowEnabled(1321)) << "the wavelength stays disabled";
  });
  EXPECT_EQ(dlg.m_bConnectorLoss, 0);
  EXPECT_EQ(dlg.m_bLinkLoss, 0);
  EXPECT_EQ(dlg.m_bSpliceLoss, 1);
}

TEST_F(PassFailTest, DefaultWritesEverySectionAndShowsTheDefaults) {
  {
    // Two existing sections, A holding a stale value of 9; the inner block closes the stream
    // before the dialog opens the file.
    std::ofstream(Ini(), std::ios::binary) << "[A]\r\nSplice Loss=9\r\n[B]\r\n";
  }
  Dlg dlg;
  std::map<int, std::string> edits;
  Run(dlg, [&](plat::Dialog& d) {
    d.Click(1320);
    for (int id = 1313; id <= 1318; ++id) edits[id] = d.GetDlgItemText(id);
  });
  EXPECT_EQ(edits, (std::map<int, std::string>{
                       {1313, "1"}, {1314, "1"}, {1315, "40"}, {1316, "0.5"}, {1317, "45"}, {1318, "30"}}));
  // Each section ends up with exactly the six keys: A's 9 is replaced by 1 and B gains them all,
  // with the order of sections kept.
  EXPECT_EQ(ReadFile(Ini()), std::string("[A]\r\n") + kSixKeys + "[B]\r\n" + kSixKeys);
  EXPECT_EQ(dlg.m_strLinkLoss, "45");
  EXPECT_EQ(dlg.m_strEventRelf, "40");
}

TEST_F(PassFailTest, DefaultOnAMissingFileWritesTheEmptySection) {
  Dlg dlg;
  Run(dlg, [](plat::Dialog& d) { d.Click(1320); });
  // With no file there are no section names, so Default writes a single section with an empty
  // name.
  EXPECT_EQ(ReadFile(Ini()), std::string("[]\r\n") + kSixKeys);
}

TEST_F(PassFailTest, SectionNamesFollowTheBufferRule) {
  {
    SCOPED_TRACE("12 sections: the first 10");
    std::string text;
    for (int i = 0; i < 12; ++i) text += "[S" + std::to_string(i) + "]\r\n";
    std::ofstream(Ini(), std::ios::binary) << text;
  }
  Dlg dlg;
  Run(dlg, [](plat::Dialog& d) { d.Click(1320); });
  plat::IniFile after(Ini());
  // Only the first 10 of the 12 sections get the keys.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(after.Has("S" + std::to_string(i), "Link  Loss"), i < 10) << i;

  // 60 + 60 bytes fit with their zeros and the final one (122); the third
  // name would not and ends the list, whole.
  const std::string a(60, 'a'), b(60, 'b'), c(5, 'c');
  std::ofstream(Ini(), std::ios::binary) << "[" << a << "]\r\n[" << b << "]\r\n[" << c << "]\r\n";
  // The list is cut before c: a and b with their zeros, then the final zero.
  EXPECT_EQ(plat::GetPrivateProfileSectionNames(Ini(), 128), a + '\0' + b + '\0' + '\0');
  Dlg again;
  Run(again, [](plat::Dialog& d) { d.Click(1320); });
  plat::IniFile written(Ini());
  EXPECT_TRUE(written.Has(a, "Splice Loss"));
  EXPECT_TRUE(written.Has(b, "Splice Loss"));
  EXPECT_FALSE(written.Has(c, "Splice Loss"));
  // Section c still exists but gains no keys, and no truncated name is added as a new section.
  EXPECT_EQ(written.Sections().size(), 3u) << "no cut name became a section";

  // A first name too long for the buffer: the empty name.
  std::ofstream(Ini(), std::ios::binary) << "[" << std::string(127, 'x') << "]\r\n";
  // 127 characters plus their zero fill all 128 bytes, leaving no room for the final zero, so the
  // list holds only the empty name.
  EXPECT_EQ(plat::GetPrivateProfileSectionNames(Ini(), 128), std::string(1, '\0'));
  Dlg third;
  Run(third, [](plat::Dialog& d) { d.Click(1320); });
  EXPECT_TRUE(plat::IniFile(Ini()).Has("", "Link ORL"));
}

TEST_F(PassFailTest, OkKeepsTheEditsCancelDoesNot) {
  Dlg dlg;
  dlg.m_strIniFile = Ini();
  // Typed values reach the members only through OK.
  dialogs.Next().Type(1313, "0.3").Type(1318, "27").Ok();
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(dlg.m_strSpliceLoss, "0.3");
  EXPECT_EQ(dlg.m_strLinkOrl, "27");
  // Cancel leaves the values kept by the earlier OK.
  dialogs.Next().Type(1313, "5").Cancel();
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  EXPECT_EQ(dlg.m_strSpliceLoss, "0.3");
}

using PassFailCommand = shelltest::AppTest;

TEST_F(PassFailCommand, IsEnabledAfterTheIdlePassAndChoosingItOpensNothing) {
  ASSERT_TRUE(Start());
  app->RunIdle();
  // The command reports as enabled only once the idle pass has updated the command UI.
  EXPECT_TRUE(plat::CommandRouter::Query(ID_OTDR_PASS_FAIL).enabled());
  ScriptedDialogs passFail;
  int items = 0;
  for (QAction* a : app->GetMainFrame()->findChildren<QAction*>()) {
    if (plat::CommandRouter::CommandId(a) != ID_OTDR_PASS_FAIL) continue;
    ++items;
    EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(a->text().toStdString(), "Pass/Fail...");
    // Every menu or toolbar action bound to the command is triggered, not just the first one
    // found.
    a->trigger();
  }
  EXPECT_GE(items, 1);
  plat::CommandRouter::Execute(ID_OTDR_PASS_FAIL);
  // The recorder is created after Start, so it sees any dialog the triggers or Execute open; none
  // appears.
  EXPECT_TRUE(passFail.shown().empty());
  EXPECT_FALSE(plat::IniFile(CPassFailDlg::DefaultIniFile()).Has("", "Event Atte")) << "no thresholds file written";
}

}  // namespace
