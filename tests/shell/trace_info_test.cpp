// The Trace Information dialogs through the dialog driver, and Edit Trace
// Information end to end: edit, save, open again.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "document/doc_dialogs.h"
#include "platform/command_router.h"
#include "platform/textcodec.h"
#include "resources/command_ids.h"
#include "shell/app_fixture.h"
#include "shell/trace_info_dlg.h"
#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"
#include "support/scripted_dialogs.h"

namespace {

using shelltest::AppTest;
using D = CTraceInfoDlg;

// Every test runs in language 0, so the labels and message texts are the English ones compared.
// The destructor returns to 0 because one test switches to 1. dialogs runs each DoModal from the
// next queued script, and boxes answers and records message boxes.
class TraceInfoDialogs : public ::testing::Test {
protected:
  TraceInfoDialogs() {
    InitLanguageStrings();
    SelectLanguage(0);
  }
  ~TraceInfoDialogs() override { SelectLanguage(0); }
  ScriptedDialogs dialogs;
  ScriptedMessageBoxes boxes;
};

// "光" takes two bytes in the record, so 26 of them are 52 bytes, over the 50-byte limit. Members
// that arrive too long are not cut when the dialog opens. OK refuses them one at a time, with a
// message and focus on the field. Typing is cut at 50, and the device field is not limited.
TEST_F(TraceInfoDialogs, TheSorDialogLimitsItsTextsButNotTheDevice) {
  std::string han;
  for (int i = 0; i < 26; ++i) han += "光";  // 26 characters, 52 bytes in the record
  D dlg;
  dlg.m_strFiberId = std::string(60, 'f');  // arrived too long in the member
  dlg.m_strOperator = han;                   // as did this one, in the record's bytes
  // Two message boxes are answered OK, one for each refused OK: first the fiber id, then the
  // operator.
  boxes.AcceptOk(2);
  dialogs.Next()
      .Type(D::kIdCableId, std::string(51, 'c'))
      .Do([](plat::Dialog& d) { EXPECT_EQ(d.GetDlgItemText(D::kIdCableId), std::string(50, 'c')); })
      .Type(D::kIdDevice, std::string(300, 'd'))
      .Ok()
      .Do([](plat::Dialog& d) {
        // After a refused OK the dialog stays open with the offending field focused, so the script
        // can retype it.
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(d.GetFocusId(), D::kIdFiberId);
      })
      .Type(D::kIdFiberId, "F1")
      .Ok()
      .Do([](plat::Dialog& d) { EXPECT_EQ(d.GetFocusId(), D::kIdOperator); })
      .Type(D::kIdOperator, "Kim")
      .Ok();
  // The third OK passes, because each field is now within 50 bytes. The device text's 300
  // characters are kept whole.
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>(2, "Please enter no more than 50 characters."));
  EXPECT_EQ(dlg.m_strCableId, std::string(50, 'c'));
  EXPECT_EQ(dlg.m_strDevice, std::string(300, 'd'));
  EXPECT_EQ(dlg.m_strFiberId, "F1");
  EXPECT_EQ(dlg.m_strOperator, "Kim");
}

// Typing counts the bytes the record and the check at OK count: the 26th
// two-byte character cannot be typed, so OK never refuses what was typed;
// a text that arrived longer can still be shortened.
TEST_F(TraceInfoDialogs, TypingStopsWhereTheRecordIsFull) {
  // Sends one key press per character, with key code 0 and the character as its text, as typed
  // input arrives.
  auto typeKeys = [](plat::Dialog& d, int id, const QString& keys) {
    QWidget* edit = d.GetDlgItem(id);
    for (QChar ch : keys) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(edit, &press);
    }
  };
  QString han26, x51;
  for (int i = 0; i < 26; ++i) han26 += QString::fromUtf8("光");
  x51.fill('x', 51);
  D dlg;
  dlg.m_strFiberId = std::string(60, 'f');  // arrived too long
  dialogs.Next()
      .Do([&](plat::Dialog& d) {
        typeKeys(d, D::kIdOperator, han26);
        // 25 two-byte characters fill 50 bytes, so the 26th press is refused rather than left for
        // OK to reject.
        EXPECT_EQ(d.GetDlgItemText(D::kIdOperator), han26.left(25).toStdString());
        typeKeys(d, D::kIdCableId, x51);
        EXPECT_EQ(d.GetDlgItemText(D::kIdCableId), std::string(50, 'x'));
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QWidget* fiber = d.GetDlgItem(D::kIdFiberId);
        // end(false) puts the cursor after the last character without selecting anything, so each
        // backspace removes one character from the tail: 60 − 10 = 50.
        static_cast<QLineEdit*>(fiber)->end(false);
        for (int i = 0; i < 10; ++i) QApplication::sendEvent(fiber, &back);
        EXPECT_EQ(d.GetDlgItemText(D::kIdFiberId), std::string(50, 'f'));
      })
      .Ok();
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  // No message box appears: typing never went past the limit, and the over-long fiber id was
  // shortened to exactly 50.
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(dlg.m_strOperator, han26.left(25).toStdString());

  // The .trc dialog's fibre type field stops typing at the same 25 two-byte characters.
  CTraceInfo2Dlg trc;
  dialogs.Next()
      .Do([&](plat::Dialog& d) {
        typeKeys(d, CTraceInfo2Dlg::kIdFiberType, han26);
        EXPECT_EQ(d.GetDlgItemText(CTraceInfo2Dlg::kIdFiberType), han26.left(25).toStdString());
      })
      .Ok();
  EXPECT_EQ(trc.DoModal(), plat::IDOK);
}

// A paste sets the clipboard and sends Ctrl+V to the field. 30 two-byte characters (60 bytes) into
// an empty field keep 25. Into "ab" with the cursor at 1, only 50 − 2 = 48 bytes are free, so 48
// 'x' go between 'a' and 'b', and the cursor ends at 1 + 48 = 49.
TEST_F(TraceInfoDialogs, APasteLongerThanTheFieldKeepsWhatFits) {
  QString han30, x60;
  for (int i = 0; i < 30; ++i) han30 += QString::fromUtf8("光");
  x60.fill('x', 60);
  auto paste = [](plat::Dialog& d, int id, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(d.GetDlgItem(id), &press);
  };
  D dlg;
  dlg.m_strOrigLocation = "ab";
  dialogs.Next()
      .Do([&](plat::Dialog& d) {
        paste(d, D::kIdCableId, han30);
        EXPECT_EQ(d.GetDlgItemText(D::kIdCableId), han30.left(25).toStdString());
        // Into the middle of a text: the text around it stays.
        auto* a = static_cast<QLineEdit*>(d.GetDlgItem(D::kIdOrigLocation));
        a->setCursorPosition(1);
        paste(d, D::kIdOrigLocation, x60);
        EXPECT_EQ(d.GetDlgItemText(D::kIdOrigLocation), "a" + std::string(48, 'x') + "b");
        EXPECT_EQ(a->cursorPosition(), 49);
      })
      .Ok();
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_TRUE(boxes.texts().empty());
}

// An index inside the four entries is selected and kept. Index 4 and −1 show no selection, and OK
// without a choice leaves −1, so 4 becomes −1. A choice made in the dialog is stored whatever the
// starting index was.
TEST_F(TraceInfoDialogs, TheFibreTypeListFollowsTheIndex) {
  struct Case {
    int index;
    int selected;  // at the start
    int choose;    // -1: no choice
    int after;
  };
  const Case cases[] = {{2, 2, -1, 2}, {4, -1, -1, -1}, {-1, -1, -1, -1}, {4, -1, 3, 3}, {0, 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    D dlg;
    dlg.m_nFiberType = c.index;
    auto& s = dialogs.Next();
    if (c.choose >= 0) s.Choose(D::kIdFiberType, c.choose);
    s.Ok();
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    // selections holds what the combo showed when the dialog opened, so it is compared with the
    // starting selection, not the result.
    EXPECT_EQ(dialogs.shown().back().selections.at(D::kIdFiberType), c.selected);
    EXPECT_EQ(dlg.m_nFiberType, c.after);
  }
  D dlg;
  // The list holds four entries; its first and last texts are checked.
  dialogs.Next().Do([](plat::Dialog& d) {
    ASSERT_EQ(d.ComboGetCount(D::kIdFiberType), 4);
    EXPECT_EQ(d.ComboGetLBText(D::kIdFiberType, 0), "Multi-Mode Fiber");
    EXPECT_EQ(d.ComboGetLBText(D::kIdFiberType, 3), "Non-Zero Dispersion Shifted Singlemode Fiber");
  }).Cancel();
  dlg.DoModal();
}

// Cancel copies neither the typed text nor the chosen entry back into the members. The labels
// checked are read from the record of the shown dialog; the label for the original location sits
// at kIdCableIdLabel + 3.
TEST_F(TraceInfoDialogs, CancelKeepsTheMembersAndTheLabelsFollowTheLanguage) {
  D dlg;
  dlg.m_strCableId = "C1";
  dlg.m_nFiberType = 1;
  dialogs.Next().Type(D::kIdCableId, "changed").Choose(D::kIdFiberType, 3).Cancel();
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  EXPECT_EQ(dlg.m_strCableId, "C1");
  EXPECT_EQ(dlg.m_nFiberType, 1);
  const auto& en = dialogs.shown().back();
  EXPECT_EQ(en.caption, "Trace Information");
  EXPECT_EQ(en.texts.at(D::kIdCableIdLabel), "Cable ID");
  EXPECT_EQ(en.texts.at(D::kIdCableIdLabel + 3), "Orig.Location");
  EXPECT_EQ(en.texts.at(D::kIdDeviceLabel), "Device");
  EXPECT_EQ(en.texts.at(D::kIdBlank), " ");
  EXPECT_EQ(en.texts.at(D::kIdCableId), "C1");

  // With language 1 selected, the .trc dialog uses template 200, takes its caption from g_uiText,
  // and shows the labels in that language. OK still keeps only 50 of the 51 typed characters.
  SelectLanguage(1);
  CTraceInfo2Dlg trc;
  trc.m_strFiberType = "G.652";
  dialogs.Next().Type(CTraceInfo2Dlg::kIdFiberType, std::string(51, 't')).Ok();
  EXPECT_EQ(trc.DoModal(), plat::IDOK);
  EXPECT_EQ(trc.m_strFiberType, std::string(50, 't'));
  const auto& zh = dialogs.shown().back();
  EXPECT_EQ(zh.templateId, 200);
  EXPECT_EQ(zh.caption, g_uiText[kTextTrcTraceInformation]);
  EXPECT_EQ(zh.texts.at(CTraceInfo2Dlg::kIdCableIdLabel), "光缆编号");
  EXPECT_EQ(zh.texts.at(plat::IDOK), "确定");
  EXPECT_EQ(zh.texts.at(CTraceInfo2Dlg::kIdFiberType), "G.652");
}

// ---- End to end ----

class EditTraceInfoEndToEnd : public AppTest {
protected:
  // The scripted dialogs for the whole program run. Bytes reads a file as raw bytes, and FileHolds
  // searches them for a byte sequence.
  ScriptedDialogs dialogBoxes;

  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static sorfix::Bytes ReadBytes(const std::string& path) {
    const std::string b = Bytes(path);
    return sorfix::Bytes(b.begin(), b.end());
  }
  static bool FileHolds(const std::string& bytes, const std::string& s) {
    return std::search(bytes.begin(), bytes.end(), s.begin(), s.end()) != bytes.end();
  }
};

// The cable id typed as UTF-8 is saved in its GBK bytes and shown as UTF-8 again after reopening.
// The device text goes to g_strDeviceText, not the file, so after reopening its field is empty.
// Fibre type entry 3 is stored as 655 in the record.
TEST_F(EditTraceInfoEndToEnd, SorTextsAreSavedAsGbkAndReadBackAsShown) {
  const std::string path = WriteSor("edit.sor");
  ASSERT_TRUE(Start({path}));
  ASSERT_EQ(doc().m_strTraceName, path);
  dialogBoxes.Next()
      .Type(D::kIdCableId, "电缆一号")
      .Type(D::kIdOperator, "Kim")
      .Choose(D::kIdFiberType, 3)
      .Type(D::kIdDevice, "OTDR-7")
      .Ok();
  doc().OnCmdMsg(ID_EDIT_TRACE_INFO);
  EXPECT_TRUE(doc().IsModified());
  EXPECT_EQ(g_strDeviceText, "OTDR-7");
  ASSERT_TRUE(doc().DoFileSave());
  EXPECT_TRUE(FileHolds(Bytes(path), plat::Utf8ToGbk("电缆一号")));
  EXPECT_FALSE(FileHolds(Bytes(path), "电缆一号")) << "UTF-8 bytes in the file";

  ASSERT_TRUE(Start({path}));
  dialogBoxes.Next().Cancel();
  doc().OnCmdMsg(ID_EDIT_TRACE_INFO);
  const auto& shown = dialogBoxes.shown().back();
  EXPECT_EQ(shown.texts.at(D::kIdCableId), "电缆一号");
  EXPECT_EQ(shown.texts.at(D::kIdOperator), "Kim");
  EXPECT_EQ(shown.selections.at(D::kIdFiberType), 3);
  EXPECT_EQ(shown.texts.at(D::kIdDevice), "");
  EXPECT_EQ(doc().m_sorRecord.gen.fiberType, 655);
}

// Texts that the person left as shown keep their bytes, bytes that GBK
// cannot read included; OK with nothing changed leaves the document as it
// was, and a change of one text writes that text alone.
TEST_F(EditTraceInfoEndToEnd, UntouchedTextsKeepTheirBytes) {
  // Operator and cable id carry raw bytes. OK with nothing typed leaves the document unmodified
  // and the bytes unchanged. Typing the fiber id alone changes only that field in the saved and
  // reopened file.
  sorfix::GenParams g;
  g.operatorName = "Jos\xE9";
  g.cableId = "C\xD7\xFA" "1";
  const std::string path = WriteSor("bytes.sor", sorfix::Builder().Gen(g).Sup().Fxd().Data().Key().Lnk().User());
  ASSERT_TRUE(Start({path}));
  ASSERT_EQ(std::string(doc().m_sorRecord.gen.operatorName), g.operatorName);
  ASSERT_EQ(std::string(doc().m_sorRecord.gen.CableID), g.cableId);
  dialogBoxes.Next().Ok();
  doc().OnCmdMsg(ID_EDIT_TRACE_INFO);
  EXPECT_FALSE(doc().IsModified());
  EXPECT_EQ(std::string(doc().m_sorRecord.gen.operatorName), g.operatorName);
  EXPECT_EQ(std::string(doc().m_sorRecord.gen.CableID), g.cableId);

  dialogBoxes.Next().Type(D::kIdFiberId, "F-2").Ok();
  doc().OnCmdMsg(ID_EDIT_TRACE_INFO);
  EXPECT_TRUE(doc().IsModified());
  ASSERT_TRUE(doc().DoFileSave());
  ASSERT_TRUE(Start({path}));
  EXPECT_EQ(std::string(doc().m_sorRecord.gen.FiberID), "F-2");
  EXPECT_EQ(std::string(doc().m_sorRecord.gen.operatorName), g.operatorName);
  EXPECT_EQ(std::string(doc().m_sorRecord.gen.CableID), g.cableId);
}

// Instruments write header texts longer than the record's fields, in code
// pages GBK cannot read. A text typed in the dialog is written as the record
// holds it; every text left as shown goes back as the file held it.
TEST_F(EditTraceInfoEndToEnd, TextsLeftAsShownKeepTheBytesTheRecordCannotHold) {
  // Only the term location is typed. The expected GenParams block is the original one with that
  // field set to the GBK bytes of the typed text. SupParams must come back byte for byte, and Save
  // goes through the command router as the menu's command does.
  sorfix::GenParams gen = sorfix::InstrumentGen();
  const std::string path =
      WriteSor("texts.sor", sorfix::Builder().Gen(gen).Sup(sorfix::InstrumentSup()).Fxd().Data().Key().Lnk());
  const sorfix::Bytes file = ReadBytes(path);
  ASSERT_TRUE(Start({path}));
  dialogBoxes.Next().Type(D::kIdTermLocation, "Depot 光").Ok();
  doc().OnCmdMsg(ID_EDIT_TRACE_INFO);
  ASSERT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE));
  EXPECT_FALSE(doc().IsModified());
  const sorfix::Bytes saved = ReadBytes(path);
  gen.termLocation = "Depot \xB9\xE2";
  EXPECT_EQ(sorfix::ListedBlock(saved, "GenParams"), sorfix::GenParamsBlock(gen));
  EXPECT_EQ(sorfix::ListedBlock(saved, "SupParams"), sorfix::ListedBlock(file, "SupParams"));
}

// Instruments' files carry blocks of their makers' own, links and padded
// blocks. An edit of the trace information and Save in place write the
// file without a question: GenParams changes, every other block and Map
// entry stays as the file held it, and the file opens again with the edit.
TEST_F(EditTraceInfoEndToEnd, SaveInPlaceKeepsTheBlocksOfTheInstrumentsMaker) {
  // The event count of 3 shows that the file was read. Save raises no message box, and every block
  // except GenParams is compared byte for byte with the original by ExpectUntouchedBlocks.
  const std::string path = WriteSor("makers.sor", sorfix::InstrumentLayout());
  const sorfix::Bytes file = ReadBytes(path);
  ASSERT_TRUE(Start({path}));
  ASSERT_EQ(doc().m_sorRecord.key.eventCount, 3);
  dialogBoxes.Next().Type(D::kIdCableId, "C-9").Ok();
  doc().OnCmdMsg(ID_EDIT_TRACE_INFO);
  EXPECT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE));
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_FALSE(doc().IsModified());
  sorfix::ExpectUntouchedBlocks(file, ReadBytes(path), {"GenParams"});

  ASSERT_TRUE(Start({path}));
  EXPECT_STREQ(doc().m_sorRecord.gen.CableID, "C-9");
}

// A .trc file opens CTraceInfo2Dlg, identified by its IDD template. Typed texts are saved in GBK
// and shown as typed after the file opens again.
TEST_F(EditTraceInfoEndToEnd, TrcTextsAreSavedAndReadBack) {
  const std::string path = WriteTrc("edit.trc");
  ASSERT_TRUE(Start({path}));
  ASSERT_EQ(doc().m_strTraceName, path);
  dialogBoxes.Next()
      .Type(CTraceInfo2Dlg::kIdCableId, "光缆B")
      .Type(CTraceInfo2Dlg::kIdFiberType, "G.657")
      .Type(CTraceInfo2Dlg::kIdTermLocation, "East")
      .Ok();
  doc().OnCmdMsg(ID_EDIT_TRACE_INFO);
  ASSERT_TRUE(doc().DoFileSave());
  EXPECT_TRUE(FileHolds(Bytes(path), plat::Utf8ToGbk("光缆B")));

  ASSERT_TRUE(Start({path}));
  dialogBoxes.Next().Cancel();
  doc().OnCmdMsg(ID_EDIT_TRACE_INFO);
  const auto& shown = dialogBoxes.shown().back();
  EXPECT_EQ(shown.templateId, CTraceInfo2Dlg::IDD);
  EXPECT_EQ(shown.texts.at(CTraceInfo2Dlg::kIdCableId), "光缆B");
  EXPECT_EQ(shown.texts.at(CTraceInfo2Dlg::kIdFiberType), "G.657");
  EXPECT_EQ(shown.texts.at(CTraceInfo2Dlg::kIdTermLocation), "East");
}

}  // namespace
