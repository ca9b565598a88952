// Edit Trace Information and Print Option through scripted dialog seams.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <functional>
#include <optional>

#include "document/app_globals.h"
#include "document/doc_dialogs.h"
#include "platform/fileio.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/textcodec.h"
#include "support/doc_fixture.h"

namespace {

// Fixture that installs both trace-info dialog seams as lambdas capturing this. Each call records
// what the dialog was given, then optionally replaces it with a canned answer, then (for SR-4731
// only) applies sorEdit on top, and returns the configured button. With no answer and no edit, the
// dialog hands back exactly what it was shown.
class EditTraceInfo : public DocFixture {
protected:
  EditTraceInfo() {
    // The answer is applied before the edit, so sorEdit changes either the canned answer or, when
    // there is none, the values the document showed.
    g_editSorTraceInfo = [this](SorTraceInfo& info) {
      sorSeen.push_back(info);
      if (sorAnswer) info = *sorAnswer;
      if (sorEdit) sorEdit(info);
      return sorResult;
    };
    g_editTrcTraceInfo = [this](TrcTraceInfo& info) {
      trcSeen.push_back(info);
      if (trcAnswer) info = *trcAnswer;
      return trcResult;
    };
  }
  // Clears every seam and the device text so that no lambda capturing this outlives the fixture.
  // Each test then starts with no dialog installed, which
  // OkCopiesTheChoicesAndWritesTheReportFlags relies on when it expects the menu item to be
  // disabled.
  ~EditTraceInfo() override {
    g_editSorTraceInfo = nullptr;
    g_editTrcTraceInfo = nullptr;
    g_runPrintOptionDlg = nullptr;
    g_strDeviceText.clear();
  }

  std::vector<SorTraceInfo> sorSeen;
  std::optional<SorTraceInfo> sorAnswer;
  std::function<void(SorTraceInfo&)> sorEdit;  // an edit of what is shown
  // Cancel tests switch this to IDCANCEL; any other result is treated by the tests only through
  // these two values.
  int sorResult = plat::IDOK;
  std::vector<TrcTraceInfo> trcSeen;
  std::optional<TrcTraceInfo> trcAnswer;
  int trcResult = plat::IDOK;
};

// Codes 651, 652, 653 and 655 are shown as list positions 0 to 3, and 654 is shown as position 4.
// An index of -1 keeps the stored code. Any list position is stored as its code: for {654, 4, 1,
// 652}, choosing 1 stores 652, and because 652 differs from 654 the trace is marked modified.
TEST_F(EditTraceInfo, TheFibreTypeMapsBothWaysAndNoChoiceKeepsTheCode) {
  struct Case {
    int16_t code;
    int shownIndex;
    int chosenIndex;
    int16_t stored;
  };
  const Case cases[] = {
      {651, 0, 0, 651}, {652, 1, 1, 652}, {653, 2, 2, 653}, {655, 3, 3, 655},
      {654, 4, 4, 654},   // not in the list: shown as none, kept
      {654, 4, -1, 654},  // confirmed without a choice
      {651, 0, -1, 651},  // a choice taken away keeps the code too
      {654, 4, 1, 652},   // a choice from the list is stored
  };
  doc->m_strTraceName = "/t/TRACE.SOR";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    doc->m_sorRecord.gen.fiberType = c.code;
    sorSeen.clear();
    // Reset on every case so that IsModified reflects only this run's write-back.
    doc->SetModifiedFlag(false);
    SorTraceInfo answer;
    answer.fiberTypeIndex = c.chosenIndex;
    sorAnswer = answer;
    doc->OnEditTraceInfo();
    ASSERT_EQ(sorSeen.size(), 1u);
    EXPECT_EQ(sorSeen[0].fiberTypeIndex, c.shownIndex);
    EXPECT_EQ(sorSeen[0].device, "");
    EXPECT_EQ(doc->m_sorRecord.gen.fiberType, c.stored);
    EXPECT_EQ(doc->IsModified(), c.stored != c.code);
  }
}

TEST_F(EditTraceInfo, SorTextsGoThroughAsUtf8AndBackAsGbkCutAt100Bytes) {
  doc->m_strTraceName = "/t/a.sor";
  SorGenParams& gen = doc->m_sorRecord.gen;
  const std::string gbkCable = plat::Utf8ToGbk("光缆A");
  std::memcpy(gen.CableID, gbkCable.data(), gbkCable.size());
  std::strcpy(gen.FiberID, "F-1");
  std::strcpy(gen.origLocation, "North");
  std::strcpy(gen.termLocation, "South");
  std::strcpy(gen.operatorName, "Kim");
  // Set to a non-empty value to show that the dialog is still given an empty device text, while
  // the answer's device then replaces the global.
  g_strDeviceText = "old device";

  SorTraceInfo answer;
  answer.cableId = "电缆一号";
  answer.fiberId = std::string(100, 'f');  // exactly 100 bytes: terminated in the 101st
  answer.origLocation = std::string(130, 'o');
  answer.termLocation = std::string(99, 'a') + "中";  // the character would end at byte 101: dropped whole
  answer.operatorName = "Lee";
  answer.device = "OTDR-7";
  // Position 2 maps to code 653, as in the table of the previous test.
  answer.fiberTypeIndex = 2;
  sorAnswer = answer;
  doc->OnEditTraceInfo();

  ASSERT_EQ(sorSeen.size(), 1u);
  EXPECT_EQ(sorSeen[0].cableId, "光缆A");
  EXPECT_EQ(sorSeen[0].fiberId, "F-1");
  EXPECT_EQ(sorSeen[0].origLocation, "North");
  EXPECT_EQ(sorSeen[0].termLocation, "South");
  EXPECT_EQ(sorSeen[0].operatorName, "Kim");
  EXPECT_EQ(sorSeen[0].device, "") << "the device text starts empty at every run";

  EXPECT_EQ(std::string(gen.CableID), plat::Utf8ToGbk("电缆一号"));
  EXPECT_EQ(std::string(gen.FiberID), std::string(100, 'f'));
  EXPECT_EQ(gen.FiberID[100], '\0');
  // The 130-byte location keeps only its first 100 bytes, with the terminator in the 101st.
  EXPECT_EQ(std::strlen(gen.origLocation), 100u);
  EXPECT_EQ(std::string(gen.termLocation), std::string(99, 'a'));
  EXPECT_EQ(std::string(gen.operatorName), "Lee");
  EXPECT_EQ(gen.fiberType, 653);
  EXPECT_EQ(g_strDeviceText, "OTDR-7");
}

// Bytes GBK cannot read ("Jos\xE9", an undefined pair) survive an OK that
// left them as shown; only a changed text is written, and only a change
// marks the trace modified.
TEST_F(EditTraceInfo, OnlyChangedTextsAreWrittenBack) {
  const std::string oddOperator = "Jos\xE9";
  const std::string oddCable = "C\xD7\xFA" "1";
  doc->m_strTraceName = "/t/a.sor";
  SorGenParams& gen = doc->m_sorRecord.gen;
  std::strcpy(gen.CableID, oddCable.c_str());
  std::strcpy(gen.operatorName, oddOperator.c_str());
  std::strcpy(gen.FiberID, "F-1");
  gen.fiberType = 654;
  // No answer is set, so OK returns the shown texts unchanged; bytes that cannot pass through
  // UTF-8 and back must stay as they were, and the trace must stay unmodified.
  doc->OnEditTraceInfo();
  EXPECT_EQ(std::string(gen.CableID), oddCable);
  EXPECT_EQ(std::string(gen.operatorName), oddOperator);
  EXPECT_EQ(gen.fiberType, 654);
  EXPECT_FALSE(doc->IsModified());

  // Starts from exactly what was shown and changes only the fiber ID, so the other two texts
  // arrive unchanged and must keep their raw bytes.
  SorTraceInfo edit = sorSeen.at(0);
  edit.fiberId = "F-2";
  sorAnswer = edit;
  doc->OnEditTraceInfo();
  EXPECT_EQ(std::string(gen.FiberID), "F-2");
  EXPECT_EQ(std::string(gen.CableID), oddCable);
  EXPECT_EQ(std::string(gen.operatorName), oddOperator);
  EXPECT_TRUE(doc->IsModified());

  // Both the .trc name and kind 1 are set; it is the kind that selects the TRC dialog.
  doc->m_strTraceName = "/t/b.trc";
  doc->m_nTraceFileKind = 1;
  doc->SetModifiedFlag(false);
  TrcRecord& trc = doc->m_trcRecord;
  std::strcpy(trc.cableId, oddCable.c_str());
  std::strcpy(trc.operatorName, oddOperator.c_str());
  doc->OnEditTraceInfo();
  EXPECT_EQ(std::string(trc.cableId), oddCable);
  EXPECT_EQ(std::string(trc.operatorName), oddOperator);
  EXPECT_FALSE(doc->IsModified());
  // Same check for TRC: only the edited fiber type is written, and the odd cable bytes remain.
  TrcTraceInfo trcEdit = trcSeen.at(0);
  trcEdit.fiberType = "G.657";
  trcAnswer = trcEdit;
  doc->OnEditTraceInfo();
  EXPECT_EQ(std::string(trc.fiberType), "G.657");
  EXPECT_EQ(std::string(trc.cableId), oddCable);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(EditTraceInfo, TrcTextsAreTheSixShownOnesAndTheSpareStaysHidden) {
  doc->m_strTraceName = "/t/b.trc";
  doc->m_nTraceFileKind = 1;
  TrcRecord& trc = doc->m_trcRecord;
  std::strcpy(trc.cableId, "C");
  std::strcpy(trc.fiberId, "F");
  std::strcpy(trc.fiberType, "G.652");
  std::strcpy(trc.origLocation, "O");
  std::strcpy(trc.termLocation, "T");
  std::strcpy(trc.operatorName, "P");
  std::strcpy(trc.spareText, "spare");
  // The six values follow the order in which the assertions below list the shown fields, from
  // cable ID through operator.
  TrcTraceInfo answer{"C2", "F2", "G.655", "O2", "T2", "P2"};
  trcAnswer = answer;
  doc->OnEditTraceInfo();
  ASSERT_EQ(trcSeen.size(), 1u);
  const TrcTraceInfo& shown = trcSeen[0];
  EXPECT_EQ(std::vector<std::string>({shown.cableId, shown.fiberId, shown.fiberType, shown.origLocation,
                                      shown.termLocation, shown.operatorName}),
            (std::vector<std::string>{"C", "F", "G.652", "O", "T", "P"}));
  EXPECT_EQ(std::vector<std::string>({trc.cableId, trc.fiberId, trc.fiberType, trc.origLocation, trc.termLocation,
                                      trc.operatorName, trc.spareText}),
            (std::vector<std::string>{"C2", "F2", "G.655", "O2", "T2", "P2", "spare"}));
  EXPECT_TRUE(doc->IsModified());
  // A TRC trace never reaches the SR-4731 seam.
  EXPECT_TRUE(sorSeen.empty());
}

// The dialog and every step after it go by how the file was read: SR-4731
// bytes under a ".TRC" name get the SR-4731 dialog, and the edit reaches
// the file saved from it.
TEST_F(EditTraceInfo, AnSr4731FileNamedTrcInCapitalsKeepsTheEdit) {
  // SR-4731 bytes saved under a capitalised .TRC name are read as kind 0, because only an exact
  // ".trc" ending selects the TRC parser.
  const std::string path = WriteSor("x.TRC");
  ASSERT_EQ(OpenByName(path), 1);
  sorEdit = [](SorTraceInfo& info) {
    info.cableId = "EDITED";
    // Position 3 is stored as code 655, which the reopened file confirms below.
    info.fiberTypeIndex = 3;
  };
  doc->OnEditTraceInfo();
  EXPECT_EQ(sorSeen.size(), 1u);
  EXPECT_TRUE(trcSeen.empty());
  EXPECT_TRUE(doc->IsModified());

  // Not a name Save writes in place: it asks for one.
  dialogs.Choose(Path("x2"));
  ASSERT_TRUE(doc->DoFileSave());
  // The name "x2" chosen in the save dialog is written as x2.sor. Fields the edit did not touch,
  // such as the operator, come back from the builder's file.
  ASSERT_EQ(OpenByName(Path("x2.sor")), 1);
  EXPECT_STREQ(doc->m_sorRecord.gen.CableID, "EDITED");
  EXPECT_EQ(doc->m_sorRecord.gen.fiberType, 655);
  EXPECT_STREQ(doc->m_sorRecord.gen.operatorName, "A. Tester");
}

TEST_F(EditTraceInfo, CancelAndOtherNamesChangeNothing) {
  std::strcpy(doc->m_sorRecord.gen.CableID, "keep");
  doc->m_sorRecord.gen.fiberType = 654;
  std::strcpy(doc->m_trcRecord.cableId, "keep");
  // Snapshots taken before any call; at the end they are compared byte for byte against the live
  // records.
  auto sorBefore = std::make_unique<SorGenParams>(doc->m_sorRecord.gen);
  auto trcBefore = std::make_unique<TrcRecord>(doc->m_trcRecord);
  SorTraceInfo sorChange;
  sorChange.cableId = "changed";
  sorAnswer = sorChange;
  TrcTraceInfo trcChange;
  trcChange.cableId = "changed";
  trcAnswer = trcChange;
  // Both seams return Cancel, so the changed cable IDs in the answers must be discarded.
  sorResult = trcResult = plat::IDCANCEL;

  // Tracing the six names: a.sor and a.txt (kind 0) reach the SR-4731 dialog, giving two; a.trc
  // (kind 1) reaches the TRC dialog, giving one. "space" and the empty name get no dialog whatever
  // their kind.
  const struct {
    const char* name;
    int kind;
  } traces[] = {{"/t/a.sor", 0}, {"/t/a.trc", 1}, {"/t/a.txt", 0}, {"space", 0}, {"", 0}, {"space", 1}};
  for (const auto& t : traces) {
    doc->m_strTraceName = t.name;
    doc->m_nTraceFileKind = t.kind;
    doc->OnEditTraceInfo();
  }
  EXPECT_EQ(sorSeen.size(), 2u);
  EXPECT_EQ(trcSeen.size(), 1u);
  EXPECT_EQ(std::memcmp(&doc->m_sorRecord.gen, sorBefore.get(), sizeof(SorGenParams)), 0);
  EXPECT_EQ(std::memcmp(&doc->m_trcRecord, trcBefore.get(), sizeof(TrcRecord)), 0);
  EXPECT_FALSE(doc->IsModified());
  // No message box either, so the names that get no dialog are passed over silently.
  EXPECT_TRUE(boxes.seen().empty());
}

// Moves into the fixture directory so that the report ini written relative to the working
// directory lands where IniPath looks. The derived destructor runs before the base ones, so the
// old directory is restored before the base fixture is torn down.
class PrintOption : public EditTraceInfo {
protected:
  PrintOption() : oldCwd_(std::filesystem::current_path()) { std::filesystem::current_path(dir.path()); }
  ~PrintOption() override { std::filesystem::current_path(oldCwd_); }
  std::string IniPath() const { return Path("ConfigReport.ini"); }

  // The dialog: records what it was given and what the globals said, then
  // makes its choices.
  void InstallDialog(int result) {
    // Records the globals and the incoming pages value at call time, then overwrites four options
    // and returns the given button.
    g_runPrintOptionDlg = [this, result](PrintOptions& o) {
      seenMenu = g_bPrintOptFromMenu;
      seenTool = g_bPrintOptFromTool;
      seenTracesPerPage = o.nTracesPerPage;
      o.nTracesPerPage = 1;
      o.bShowGrid = 0;
      o.nLayout = 2;
      o.strLogoPath = "/t/logo.bmp";
      return result;
    };
  }

  // Sentinels that differ from every value the dialog can record, so a test can tell whether it
  // ran.
  int seenMenu = -1, seenTool = -1, seenTracesPerPage = 99;

private:
  std::filesystem::path oldCwd_;
};

// Although the tool flag is set to 1 beforehand, the dialog sees menu 1 and tool 0, so
// OnPrintOption sets both flags before the dialog runs. The pages value seen is the default, -1.
TEST_F(PrintOption, OkCopiesTheChoicesAndWritesTheReportFlags) {
  plat::CmdUI ui(ID_FILE_PRINT_OPTION);
  doc->OnUpdatePrintOption(ui);
  EXPECT_FALSE(ui.enabled()) << "no dialog installed";

  g_bPrintOptFromTool = 1;
  InstallDialog(plat::IDOK);
  doc->OnUpdatePrintOption(ui);
  EXPECT_TRUE(ui.enabled());
  doc->OnPrintOption();
  EXPECT_EQ(seenMenu, 1);
  EXPECT_EQ(seenTool, 0);
  EXPECT_EQ(seenTracesPerPage, -1);
  EXPECT_EQ(doc->m_printOptions.nTracesPerPage, 1);
  EXPECT_EQ(doc->m_printOptions.bShowGrid, 0);
  EXPECT_EQ(doc->m_printOptions.nLayout, 2);
  EXPECT_EQ(doc->m_printOptions.strLogoPath, "/t/logo.bmp");

  // Exact file bytes: one section, seven keys all set to 1, with CRLF line ends.
  const sorfix::Bytes bytes = ReadBack(IniPath());
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text,
            "[ConfigReport]\r\nPrintEventTable=1\r\nPrintGqlInfo=1\r\nPrintMark=1\r\nPrintMarkInfo=1\r\nPrintPara=1\r\n"
            "PrintTraceGraph=1\r\nPrintBackGrid=1\r\n");
}

TEST_F(PrintOption, CancelWritesNothingAndAFailedWriteSaysNothing) {
  InstallDialog(plat::IDCANCEL);
  doc->OnPrintOption();
  // Cancel leaves the default options in place and creates no ini file.
  EXPECT_EQ(doc->m_printOptions.nTracesPerPage, -1);
  EXPECT_FALSE(Exists(IniPath()));

  InstallDialog(plat::IDOK);
  // The hook reports failure for every path. The previous hook is put back straight after so that
  // later tests write normally.
  auto previous = plat::SetWriteFailureHook([](const std::string&) { return true; });
  doc->OnPrintOption();
  plat::SetWriteFailureHook(previous);
  EXPECT_FALSE(Exists(IniPath()));
  // The chosen options are still kept after the failed write, and no message box reports the
  // failure.
  EXPECT_EQ(doc->m_printOptions.nTracesPerPage, 1);
  EXPECT_TRUE(boxes.seen().empty());
}

}  // namespace
