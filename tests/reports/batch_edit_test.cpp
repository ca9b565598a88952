// Batch Edit: the dialog driven as a person would, and the rewrite from the
// dialog's result to the files on disk, read back field by field; the files
// it must leave alone stay byte for byte as they were.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document/app_globals.h"
#include "document/batch_edit_link.h"
#include "document/otdr_doc.h"
#include "document/sor_reader.h"
#include "document/write_check.h"
#include "graphview/display_globals.h"
#include "picker_fixture.h"
#include "platform/command.h"
#include "platform/fileio.h"
#include "platform/numeric.h"
#include "reports/batch_edit_dlg.h"

namespace {

namespace fs = std::filesystem;
using D = CBatchEditDlg;
using pickerfix::Choose;
using pickerfix::Texts;

constexpr int kChecks[] = {D::IDC_CHANGE_CABLE_ID,     D::IDC_CHANGE_FIBER_ID,     D::IDC_CHANGE_FIBER_TYPE,
                           D::IDC_CHANGE_ORIG_LOCATION, D::IDC_CHANGE_TERM_LOCATION, D::IDC_CHANGE_OPERATOR,
                           D::IDC_NUMBER_FIBERS};
constexpr int kCompanions[] = {D::IDC_CABLE_ID,      D::IDC_FIBER_ID,      D::IDC_FIBER_TYPE, D::IDC_ORIG_LOCATION,
                               D::IDC_TERM_LOCATION, D::IDC_OPERATOR,      D::IDC_START_NUMBER};

sorfix::Bytes Bytes(const std::string& path) {
  std::vector<uint8_t> out;
  plat::ReadWholeFile(path, SIZE_MAX, out);
  return out;
}

std::unique_ptr<SorRecord> ReadBack(const std::string& path) {
  auto rec = std::make_unique<SorRecord>();
  const sorfix::Bytes bytes = Bytes(path);
  SorReadFlags flags;
  EXPECT_TRUE(ReadSorImage(bytes.data(), static_cast<uint32_t>(bytes.size()), *rec, flags)) << path;
  return rec;
}

std::string Text(const char* field) { return field; }

// Every GenParams field as a comparable list.
std::map<std::string, std::string> Fields(const SorGenParams& g) {
  return {{"block", Text(g.blockName)},
          {"language", Text(g.languageCode)},
          {"cable", Text(g.CableID)},
          {"fiber", Text(g.FiberID)},
          {"type", std::to_string(g.fiberType)},
          {"wavelength", std::to_string(g.nominalWavelength)},
          {"orig", Text(g.origLocation)},
          {"term", Text(g.termLocation)},
          {"code", Text(g.cableCode)},
          {"flag", Text(g.currentDataFlag)},
          {"offset", std::to_string(g.userOffset)},
          {"offsetDistance", std::to_string(g.userOffsetDistance)},
          {"operator", Text(g.operatorName)},
          {"comment", Text(g.comment)}};
}

sorfix::GenParams Gen(const std::string& tag, int16_t type) {
  sorfix::GenParams g;
  g.cableId = "CABLE-" + tag;
  g.fiberId = "FIBER-" + tag;
  g.fiberType = type;
  g.origLocation = "Orig " + tag;
  g.termLocation = "Term " + tag;
  g.operatorName = "Op " + tag;
  g.comment = "comment " + tag;
  return g;
}

sorfix::Builder FileWith(const sorfix::GenParams& g) { return sorfix::Builder().Gen(g).Sup().Fxd().Data().Key(); }

class BatchEdit : public pickerfix::PickerTest {
protected:
  BatchEdit() {
    g_strBatchLoadedFile = "printed-before.sor";
    previousHook_ = plat::SetWriteFailureHook(nullptr);
  }
  ~BatchEdit() override {
    plat::SetWriteFailureHook(previousHook_);
    SetBuiltImageHook(nullptr);
    g_runBatchEdit = nullptr;
  }

  std::string Write(const std::string& name, const sorfix::Builder& b) { return dir.Write(name, b.Build()); }

  // Runs the dialog: body is the person's work, then OK (or Cancel).
  int Run(D& dlg, const std::function<void(D&)>& body, bool ok = true) {
    auto& session = dialogs.Next().Do([&](plat::Dialog&) { body(dlg); });
    if (ok) session.Ok();
    else session.Cancel();
    return dlg.DoModal();
  }

  std::unique_ptr<COtdrDoc> doc = std::make_unique<COtdrDoc>();

private:
  plat::WriteFailureHook previousHook_;
};

TEST_F(BatchEdit, FromTheDialogToTheRewrittenFiles) {
  const std::map<std::string, sorfix::GenParams> edited = {
      {"a1.sor", Gen("A1", 651)}, {"a2.sor", Gen("A2", 654)}, {"b3.sor", Gen("B3", 652)}, {"UPPER.SOR", Gen("UP", 653)}};
  for (const auto& [name, g] : edited) Write(name, FileWith(g));
  Write("gone.sor", FileWith(Gen("GONE", 651)));
  Write("locked.sor", FileWith(Gen("LOCK", 651)));
  // The reader jumps past a block it does not know: the blocks listed
  // after it stay unread.
  Write("vendor.sor", sorfix::Builder().Gen(Gen("V", 651)).Fxd().Raw("ARGroup", {1, 2, 3}).Data().Key());

  std::map<std::string, std::unique_ptr<SorRecord>> before;
  for (const auto& [name, g] : edited) before[name] = ReadBack(Path(name));
  const sorfix::Bytes lockedBytes = Bytes(Path("locked.sor"));
  const sorfix::Bytes vendorBytes = Bytes(Path("vendor.sor"));
  plat::SetWriteFailureHook([](const std::string& path) { return path.ends_with("/locked.sor"); });

  const std::string han = "光纤";
  boxes.AcceptOk(2);
  InstallBatchEdit();
  plat::CmdUI ui(ID_FILE_BATCH_EDIT);
  ASSERT_TRUE(doc->OnUpdateCmdUI(ui));
  EXPECT_TRUE(ui.enabled());
  dialogs.Next()
      .Do([&](plat::Dialog& d) {
        auto& dlg = static_cast<D&>(d);
        EXPECT_EQ(Texts(dlg.m_listFolder), (std::vector<std::string>{"a1.sor", "a2.sor", "b3.sor", "gone.sor",
                                                                     "locked.sor", "UPPER.SOR", "vendor.sor"}));
        d.Click(D::IDC_ADD_ALL);
        EXPECT_EQ(dlg.m_listSelected.GetCount(), 7);
        EXPECT_FALSE(d.IsWindowEnabled(plat::IDOK));  // no field ticked yet
      })
      .Click(D::IDC_CHANGE_CABLE_ID)
      .Type(D::IDC_CABLE_ID, "New Cable")
      .Click(D::IDC_CHANGE_FIBER_ID)
      .Type(D::IDC_FIBER_ID, "Fib")
      .Click(D::IDC_NUMBER_FIBERS)
      .Type(D::IDC_START_NUMBER, "7")
      .Click(D::IDC_CHANGE_FIBER_TYPE)
      .Choose(D::IDC_FIBER_TYPE, 3)
      .Click(D::IDC_CHANGE_OPERATOR)
      .Type(D::IDC_OPERATOR, "Op " + han)
      .Do([&](plat::Dialog&) { fs::remove(Path("gone.sor")); })  // deleted after it was listed
      .Ok();
  EXPECT_TRUE(doc->OnCmdMsg(ID_FILE_BATCH_EDIT));

  EXPECT_EQ(boxes.texts(),
            (std::vector<std::string>{
                "Can't find file !",
                "1 file was left unchanged: it could not be read.\n\ngone.sor\n\n"
                "1 file was left unchanged: rewriting it would lose some of its data blocks.\n\nvendor.sor\n\n"
                "1 file was left unchanged: it could not be written.\n\nlocked.sor"}));
  // Numbers go by list order, the files left alone included.
  const std::map<std::string, std::string> numbers = {
      {"a1.sor", "7"}, {"a2.sor", "8"}, {"b3.sor", "9"}, {"UPPER.SOR", "12"}};
  for (const auto& [name, g] : edited) {
    auto after = ReadBack(Path(name));
    auto expected = Fields(before[name]->gen);
    expected["cable"] = "New Cable";
    expected["fiber"] = "Fib " + numbers.at(name);
    expected["type"] = "655";
    expected["operator"] = "Op \xB9\xE2\xCF\xCB";  // GBK
    EXPECT_EQ(Fields(after->gen), expected) << name;
    EXPECT_EQ(after->data.pointCount, before[name]->data.pointCount) << name;
  }
  EXPECT_EQ(Bytes(Path("locked.sor")), lockedBytes);
  EXPECT_EQ(Bytes(Path("vendor.sor")), vendorBytes);
  // Nothing was written under another spelling, and the deleted file stays
  // deleted.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(root)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"a1.sor", "a2.sor", "b3.sor", "locked.sor", "UPPER.SOR", "vendor.sor"}));
  EXPECT_EQ(g_strBatchLoadedFile, "");
}

// Instruments' files carry blocks of their makers' own, before, between
// and after the standard ones. Edited through the dialog, such a file is
// rewritten without a question: the ticked text changes, every other block
// and Map entry stays as the file held it, and it reads back with the edit.
TEST_F(BatchEdit, InstrumentsFilesAreEditedAndKeepEveryOtherBlock) {
  const std::string path = Write("instr.sor", sorfix::InstrumentLayout(Gen("I", 652)));
  const sorfix::Bytes file = Bytes(path);
  InstallBatchEdit();
  dialogs.Next().Click(D::IDC_ADD_ALL).Click(D::IDC_CHANGE_OPERATOR).Type(D::IDC_OPERATOR, "Lee").Ok();
  ASSERT_TRUE(doc->OnCmdMsg(ID_FILE_BATCH_EDIT));
  EXPECT_TRUE(boxes.seen().empty());
  const sorfix::Bytes saved = Bytes(path);
  sorfix::ExpectUntouchedBlocks(file, saved, {"GenParams"});
  auto after = ReadBack(path);
  EXPECT_EQ(Text(after->gen.operatorName), "Lee");
  EXPECT_EQ(Text(after->gen.CableID), "CABLE-I");
}

// A file is rewritten only when the copy reads back as the edited trace. A
// file listing FxdParams twice (its copy would not open) is left alone as
// one whose blocks a rewrite would lose; one whose image a hook spoils
// before it is read back is named apart. Both stay byte for byte.
TEST_F(BatchEdit, FilesWhoseCopyWouldNotReadBackAreLeftAndNamed) {
  Write("good.sor", FileWith(Gen("G", 651)));
  Write("spoilt.sor", FileWith(Gen("S", 651)));
  Write("twice.sor", sorfix::FxdListedTwice(Gen("T", 651)));
  const sorfix::Bytes spoilt = Bytes(Path("spoilt.sor"));
  const sorfix::Bytes twice = Bytes(Path("twice.sor"));
  SetBuiltImageHook([](uint8_t* image, uint32_t length) {
    const std::string cable = "CABLE-S";
    if (std::search(image, image + length, cable.begin(), cable.end()) != image + length)
      sorfix::SpoilPulseWidthCount(image, length);
  });
  boxes.AcceptOk();
  InstallBatchEdit();
  dialogs.Next().Click(D::IDC_ADD_ALL).Click(D::IDC_CHANGE_OPERATOR).Type(D::IDC_OPERATOR, "Lee").Ok();
  doc->OnCmdMsg(ID_FILE_BATCH_EDIT);
  EXPECT_EQ(boxes.texts(),
            (std::vector<std::string>{
                "1 file was left unchanged: rewriting it would lose some of its data blocks.\n\ntwice.sor\n\n"
                "1 file was left unchanged: rewritten, it would not read back as the same trace.\n\nspoilt.sor"}));
  EXPECT_EQ(Bytes(Path("spoilt.sor")), spoilt);
  EXPECT_EQ(Bytes(Path("twice.sor")), twice);
  EXPECT_EQ(Text(ReadBack(Path("good.sor"))->gen.operatorName), "Lee");
}

TEST_F(BatchEdit, ANameThatIsNotUtf8IsRewrittenUnderItsOwnBytes) {
  const std::string name = "\xB9\xE2-01.sor";  // a name in GBK bytes
  Write(name, FileWith(Gen("G", 651)));
  InstallBatchEdit();
  dialogs.Next().Click(D::IDC_ADD_ALL).Click(D::IDC_CHANGE_OPERATOR).Type(D::IDC_OPERATOR, "Lee").Ok();
  doc->OnCmdMsg(ID_FILE_BATCH_EDIT);
  EXPECT_EQ(Text(ReadBack(Path(name))->gen.operatorName), "Lee");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{name});
  EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(BatchEdit, CancelWritesNothing) {
  Write("a1.sor", FileWith(Gen("A1", 651)));
  const sorfix::Bytes bytes = Bytes(Path("a1.sor"));
  InstallBatchEdit();
  dialogs.Next()
      .Click(D::IDC_ADD_ALL)
      .Click(D::IDC_CHANGE_CABLE_ID)
      .Type(D::IDC_CABLE_ID, "X")
      .Cancel();
  doc->OnCmdMsg(ID_FILE_BATCH_EDIT);
  EXPECT_EQ(Bytes(Path("a1.sor")), bytes);
  EXPECT_EQ(g_strBatchLoadedFile, "printed-before.sor");
  EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(BatchEdit, NumbersAndTheFibreIdText) {
  for (const char* name : {"a.sor", "b.sor", "c.txt"}) Write(name, FileWith(Gen(name, 651)));
  struct Case {
    bool fiberId;
    std::string text;
    bool numbers;
    int start;
    std::vector<std::string> expected;  // fibre IDs of a.sor and b.sor
  } cases[] = {
      {true, "", false, 0, {" ", " "}},
      {false, "ignored", true, 99999999, {"99999999", "100000001"}},
      {true, "F", true, 0, {"F 0", "F 2"}},
      {false, "", false, 0, {"F 0", "F 2"}},  // left as the case before wrote it
  };
  for (const Case& c : cases) {
    BatchEditRequest r;
    r.folder = root + "/";
    // A name that is no .sor file still takes its number.
    r.names = {"a.sor", "c.txt", "b.sor"};
    r.changeFiberId = c.fiberId;
    r.fiberId = c.text;
    r.numberFibers = c.numbers;
    r.startFiberNumber = c.start;
    r.changeOperator = true;  // something to write when the fibre ID stays
    BatchEditFiles(*doc, r);
    EXPECT_EQ(Text(ReadBack(Path("a.sor"))->gen.FiberID), c.expected[0]) << c.text << c.start;
    EXPECT_EQ(Text(ReadBack(Path("b.sor"))->gen.FiberID), c.expected[1]) << c.text << c.start;
  }
  // A .txt name is never rewritten, and an index of -1 keeps the code.
  BatchEditRequest r;
  r.folder = root + "/";
  r.names = {"a.sor"};
  r.changeFiberType = true;
  r.fiberTypeIndex = -1;
  BatchEditFiles(*doc, r);
  EXPECT_EQ(ReadBack(Path("a.sor"))->gen.fiberType, 651);
  EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(BatchEdit, TextsBecomeGbkCutToTheRecordOnACharacterBoundary) {
  Write("a.sor", FileWith(Gen("A", 651)));
  std::string longHan;
  for (int i = 0; i < 60; ++i) longHan += "光";  // 120 bytes in GBK
  BatchEditRequest r;
  r.folder = root + "/";
  r.names = {"a.sor"};
  r.changeCableId = true;
  r.cableId = "x" + longHan;  // a one-byte start: the cut falls inside a pair
  r.changeOrigLocation = true;
  r.origLocation = "snow ☃";  // GBK has no snowman
  r.changeTermLocation = true;
  r.termLocation = "";
  BatchEditFiles(*doc, r);
  auto after = ReadBack(Path("a.sor"));
  std::string expectedCable = "x";
  for (int i = 0; i < 49; ++i) expectedCable += "\xB9\xE2";
  EXPECT_EQ(Text(after->gen.CableID), expectedCable);  // 99 bytes
  EXPECT_EQ(Text(after->gen.origLocation), "snow ?");
  EXPECT_EQ(Text(after->gen.termLocation), "");
  EXPECT_EQ(Text(after->gen.FiberID), "FIBER-A");
}

TEST_F(BatchEdit, TicksEnableTheirFieldsAndOkNeedsAFileAndATick) {
  Write("a.sor", FileWith(Gen("A", 651)));
  D dlg;
  std::vector<std::string> fibreTypes;
  Run(
      dlg,
      [&](D& d) {
        for (int id : kCompanions) EXPECT_FALSE(d.IsWindowEnabled(id)) << id;
        for (int i = 0; i < d.ComboGetCount(D::IDC_FIBER_TYPE); ++i)
          fibreTypes.push_back(d.ComboGetLBText(D::IDC_FIBER_TYPE, i));
        EXPECT_EQ(d.ComboGetCurSel(D::IDC_FIBER_TYPE), -1);
        EXPECT_EQ(d.GetDlgItemText(D::IDC_START_NUMBER), "0");
        for (size_t i = 0; i < std::size(kChecks); ++i) {
          d.Click(kChecks[i]);
          EXPECT_TRUE(d.IsWindowEnabled(kCompanions[i])) << kChecks[i];
          EXPECT_FALSE(d.IsWindowEnabled(plat::IDOK)) << "no file chosen";
          d.Click(kChecks[i]);
          EXPECT_FALSE(d.IsWindowEnabled(kCompanions[i])) << kChecks[i];
        }
        Choose(d, d.m_listFolder, {0});
        d.Click(D::IDC_ADD);
        EXPECT_FALSE(d.IsWindowEnabled(plat::IDOK));
        for (int id : kChecks) {
          d.Click(id);
          EXPECT_TRUE(d.IsWindowEnabled(plat::IDOK)) << id;
          d.Click(id);
        }
        d.Click(D::IDC_CHANGE_OPERATOR);
      });
  EXPECT_EQ(fibreTypes, (std::vector<std::string>{"Multi-Mode Fiber", "Conventional Singlemode Fiber",
                                                  "Dispersion Shifted Fiber",
                                                  "Non-Zero Dispersion Shifted Singlemode Fiber"}));
  EXPECT_EQ(dlg.m_bChangeOperator, 1);
  EXPECT_EQ(dlg.m_bChangeCableId, 0);
  EXPECT_EQ(dlg.m_nFileCount, 1);
  const auto& shown = dialogs.shown().back();
  EXPECT_EQ(shown.caption, "Batch Edit");
  EXPECT_EQ(shown.texts.at(D::IDC_CHANGE_GROUP), "Select to Change");
  EXPECT_EQ(shown.texts.at(D::IDC_START_NUMBER_LABEL), "Starting Fiber Number");
  EXPECT_EQ(shown.texts.at(D::IDC_CLEAR_ALL_TEXT), "Clear All Text");
  EXPECT_EQ(shown.texts.at(D::IDC_CHANGE_TERM_LOCATION), "Term.Location");
}

TEST_F(BatchEdit, ClearAllTextEmptiesTheTextsAndKeepsTheTicks) {
  Write("a.sor", FileWith(Gen("A", 651)));
  D dlg;
  ASSERT_EQ(Run(dlg,
                [&](D& d) {
                  d.Click(D::IDC_ADD_ALL);
                  for (int id : kChecks) d.Click(id);
                  d.TypeText(D::IDC_CABLE_ID, "c");
                  d.TypeText(D::IDC_FIBER_ID, "f");
                  d.TypeText(D::IDC_OPERATOR, "o");
                  d.TypeText(D::IDC_ORIG_LOCATION, "s");
                  d.TypeText(D::IDC_TERM_LOCATION, "t");
                  d.ChooseComboItem(D::IDC_FIBER_TYPE, 2);
                  d.TypeText(D::IDC_START_NUMBER, "42");
                  d.Click(D::IDC_CLEAR_ALL_TEXT);
                  for (int id : {D::IDC_CABLE_ID, D::IDC_FIBER_ID, D::IDC_OPERATOR, D::IDC_ORIG_LOCATION,
                                 D::IDC_TERM_LOCATION})
                    EXPECT_EQ(d.GetDlgItemText(id), "") << id;
                  EXPECT_EQ(d.ComboGetCurSel(D::IDC_FIBER_TYPE), -1);
                }),
            plat::IDOK);
  for (int* tick : {&dlg.m_bChangeCableId, &dlg.m_bChangeFiberId, &dlg.m_bChangeFiberType, &dlg.m_bChangeOperator,
                    &dlg.m_bChangeOrigLocation, &dlg.m_bChangeTermLocation, &dlg.m_bNumberFibers})
    EXPECT_EQ(*tick, 1);
  EXPECT_EQ(dlg.m_strCableId, "");
  EXPECT_EQ(dlg.m_strTermLocation, "");
  EXPECT_EQ(dlg.m_nFiberTypeIndex, -1);
  EXPECT_EQ(dlg.m_nStartFiberNumber, 42);
}

TEST_F(BatchEdit, RefusedEntriesKeepTheDialogOpenWithTheStandardMessages) {
  Write("a.sor", FileWith(Gen("A", 651)));
  std::string han26, han21;
  for (int i = 0; i < 26; ++i) han26 += "光";  // 52 bytes in the record
  for (int i = 0; i < 21; ++i) han21 += "光";  // 42
  boxes.AcceptOk(3);
  D dlg;
  std::vector<int> focus;
  dialogs.Next()
      .Click(D::IDC_ADD_ALL)
      .Click(D::IDC_CHANGE_CABLE_ID)
      .Click(D::IDC_CHANGE_FIBER_ID)
      .Click(D::IDC_NUMBER_FIBERS)
      .Type(D::IDC_CABLE_ID, han26)
      .Ok()
      .Do([&](plat::Dialog& d) { focus.push_back(d.GetFocusId()); })
      .Type(D::IDC_CABLE_ID, "ok")
      .Type(D::IDC_FIBER_ID, han21)
      .Ok()
      .Do([&](plat::Dialog& d) { focus.push_back(d.GetFocusId()); })
      .Type(D::IDC_FIBER_ID, "f")
      .Type(D::IDC_START_NUMBER, "100000000")
      .Ok()
      .Do([&](plat::Dialog& d) {
        focus.push_back(d.GetFocusId());
        EXPECT_FALSE(d.IsEnded());
      })
      .Type(D::IDC_START_NUMBER, "99999999")
      .Ok();
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(boxes.texts(),
            (std::vector<std::string>{"Please enter no more than 50 characters.",
                                      "Please enter no more than 40 characters.",
                                      "Enter an integer between 0 and 99999999."}));
  EXPECT_EQ(focus, (std::vector<int>{D::IDC_CABLE_ID, D::IDC_FIBER_ID, D::IDC_START_NUMBER}));
  EXPECT_EQ(dlg.m_nStartFiberNumber, 99999999);
}

TEST_F(BatchEdit, AddAllTakesNamesFromTheTopAndMovesOneAnsweredYes) {
  for (const char* name : {"a.sor", "c.sor"}) Write(name, FileWith(Gen(name, 651)));
  tracegen::WriteInvalidTrace(Path("b.sor"));
  struct Case {
    int answer;
    std::vector<std::string> right, left;
  } cases[] = {
      {plat::IDYES, {"a.sor", "b.sor", "c.sor"}, {}},
      {plat::IDNO, {"a.sor"}, {"b.sor", "c.sor"}},
  };
  for (const Case& c : cases) {
    D dlg;
    std::vector<std::string> right, left;
    boxes.Answer(c.answer);
    Run(
        dlg,
        [&](D& d) {
          d.Click(D::IDC_ADD_ALL);
          right = Texts(d.m_listSelected);
          left = Texts(d.m_listFolder);
          // A name put back goes to the end.
          Choose(d, d.m_listSelected, {0});
          d.Click(D::IDC_REMOVE);
          EXPECT_EQ(Texts(d.m_listFolder).back(), "a.sor");
        },
        false);
    EXPECT_EQ(right, c.right) << c.answer;
    EXPECT_EQ(left, c.left) << c.answer;
    EXPECT_EQ(boxes.seen().back().text, "b.sor \nFormat Error \n   Continue ?   ");
  }
}

TEST_F(BatchEdit, RemoveTakesBackEveryChosenName) {
  D dlg;
  int left = 0, right = 0;
  Run(
      dlg,
      [&](D& d) {
        for (int i = 0; i < 1500; ++i) d.m_listSelected.AddString(plat::Format("n%d.sor", i));
        d.m_listSelected.SetSel(-1);
        d.UpdateButtons();
        d.Click(D::IDC_REMOVE);
        left = d.m_listFolder.GetCount();
        right = d.m_listSelected.GetCount();
      },
      false);
  EXPECT_EQ(right, 0);
  EXPECT_EQ(left, 1500);
}

TEST_F(BatchEdit, TheFilesLeftAloneForBlocksARewriteWouldLoseAreSummedUpInOneMessage) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    const std::string name = plat::Format("v%d.sor", 10 + i);
    Write(name, sorfix::Builder().Gen().Fxd().Raw("ARGroup", {1, 2, 3}).Data().Key());
    names.push_back(name);
  }
  BatchEditRequest r;
  r.folder = root + "/";
  r.names = names;
  r.changeCableId = true;
  r.cableId = "x";
  boxes.AcceptOk();
  BatchEditFiles(*doc, r);
  ASSERT_EQ(boxes.seen().size(), 1u);
  std::string expected =
      "12 files were left unchanged: rewriting them would lose some of their data blocks.\n";
  for (int i = 0; i < 10; ++i) expected += "\n" + names[static_cast<size_t>(i)];
  expected += "\n... and 2 more";
  EXPECT_EQ(boxes.seen()[0].text, expected);
}

TEST_F(BatchEdit, FilesWithMakersBlocksOrLinksAreEditedAndKeepThem) {
  // Another maker's block after the standard ones and a LnkParams block
  // with content go back as the files held them.
  const sorfix::Builder standard = FileWith(Gen("S", 651));
  Write("maker.sor", sorfix::Builder(standard).Raw("MakerBlock", {9, 9, 9, 9}));
  Write("link.sor", sorfix::Builder(standard).Raw("LnkParams", {1, 0, 2, 0}));
  Write("plain.sor", standard);
  const sorfix::Bytes makerBytes = Bytes(Path("maker.sor"));
  const sorfix::Bytes linkBytes = Bytes(Path("link.sor"));
  BatchEditRequest r;
  r.folder = root + "/";
  r.names = {"maker.sor", "link.sor", "plain.sor"};
  r.changeCableId = true;
  r.cableId = "x";
  BatchEditFiles(*doc, r);
  EXPECT_TRUE(boxes.seen().empty());
  for (const char* name : {"maker.sor", "link.sor", "plain.sor"})
    EXPECT_EQ(Text(ReadBack(Path(name))->gen.CableID), "x") << name;
  EXPECT_EQ(sorfix::ListedBlock(Bytes(Path("maker.sor")), "MakerBlock"), sorfix::ListedBlock(makerBytes, "MakerBlock"));
  EXPECT_EQ(sorfix::ListedBlock(Bytes(Path("link.sor")), "LnkParams"), sorfix::ListedBlock(linkBytes, "LnkParams"));
}

TEST_F(BatchEdit, AReadOnlyFileIsLeftAsItWasAndNamedInTheSummary) {
  Write("ro.sor", FileWith(Gen("RO", 651)));
  Write("rw.sor", FileWith(Gen("RW", 651)));
  // No write bit: even root, for whom the mode grants everything, must not
  // replace it.
  fs::permissions(Path("ro.sor"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const sorfix::Bytes before = Bytes(Path("ro.sor"));
  BatchEditRequest r;
  r.folder = root + "/";
  r.names = {"ro.sor", "rw.sor"};
  r.changeOperator = true;
  r.operatorName = "Lee";
  boxes.AcceptOk();
  BatchEditFiles(*doc, r);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"1 file was left unchanged: it could not be written.\n\nro.sor"});
  EXPECT_EQ(Bytes(Path("ro.sor")), before);
  EXPECT_EQ(fs::status(Path("ro.sor")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(Text(ReadBack(Path("rw.sor"))->gen.operatorName), "Lee");
}

TEST_F(BatchEdit, WritesThatAllFailAreNamedInOneBoxAfterTheRun) {
  // A full disk fails every write: one box at the end names them, not one
  // box each; the files are as they were.
  std::vector<std::string> names;
  std::map<std::string, sorfix::Bytes> before;
  for (int i = 0; i < 12; ++i) {
    const std::string name = plat::Format("f%d.sor", 10 + i);
    before[name] = Bytes(Write(name, FileWith(Gen("F", 651))));
    names.push_back(name);
  }
  // The reader steps over the blocks listed after this maker's block.
  Write("maker.sor", sorfix::Builder().Gen(Gen("M", 651)).Fxd().Raw("ARGroup", {1, 2, 3}).Data().Key());
  names.insert(names.begin() + 3, "maker.sor");
  plat::SetWriteFailureHook([](const std::string&) { return true; });
  BatchEditRequest r;
  r.folder = root + "/";
  r.names = names;
  r.changeCableId = true;
  r.cableId = "x";
  boxes.AcceptOk();
  BatchEditFiles(*doc, r);
  std::string expected =
      "1 file was left unchanged: rewriting it would lose some of its data blocks.\n\nmaker.sor\n\n"
      "12 files were left unchanged: they could not be written.\n";
  for (int i = 0; i < 10; ++i) {
    expected += '\n';
    expected += plat::Format("f%d.sor", 10 + i);
  }
  expected += "\n... and 2 more";
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{expected});
  for (const auto& [name, bytes] : before) EXPECT_EQ(Bytes(Path(name)), bytes) << name;
}

TEST_F(BatchEdit, FilesWhoseMapCountsItselfAreEditedWithTheirMakersBlocks) {
  // Instruments count the Map among the Map's entries: six blocks listed,
  // count 7.
  Write("counted.sor", FileWith(Gen("C", 651)).MapCount(7));
  Write("maker.sor", sorfix::Builder(FileWith(Gen("M", 651))).Maker().MapCount(8));
  const sorfix::Bytes makerBytes = Bytes(Path("maker.sor"));
  auto before = ReadBack(Path("counted.sor"));
  BatchEditRequest r;
  r.folder = root + "/";
  r.names = {"counted.sor", "maker.sor"};
  r.changeCableId = true;
  r.cableId = "NEWCABLE";
  BatchEditFiles(*doc, r);
  EXPECT_TRUE(boxes.seen().empty());
  auto after = ReadBack(Path("counted.sor"));
  auto expected = Fields(before->gen);
  expected["cable"] = "NEWCABLE";
  EXPECT_EQ(Fields(after->gen), expected);
  EXPECT_EQ(after->data.pointCount, before->data.pointCount);
  EXPECT_EQ(after->key.eventCount, before->key.eventCount);
  const sorfix::Bytes maker = Bytes(Path("maker.sor"));
  EXPECT_EQ(Text(ReadBack(Path("maker.sor"))->gen.CableID), "NEWCABLE");
  EXPECT_EQ(sorfix::MapEntries(maker).size(), sorfix::MapEntries(makerBytes).size());
  EXPECT_EQ(sorfix::ListedBlock(maker, "MakerInfo"), sorfix::ListedBlock(makerBytes, "MakerInfo"));
}

TEST_F(BatchEdit, NamesThatDifferOnlyInCaseAreTwoFilesEachRewrittenOnce) {
  Write("T.sor", FileWith(Gen("UPPER", 651)));
  Write("t.sor", FileWith(Gen("lower", 651)));
  InstallBatchEdit();
  std::vector<std::string> chosen;
  dialogs.Next()
      .Click(D::IDC_ADD_ALL)
      .Do([&](plat::Dialog& d) { chosen = Texts(static_cast<D&>(d).m_listSelected); })
      .Click(D::IDC_NUMBER_FIBERS)
      .Type(D::IDC_START_NUMBER, "1")
      .Ok();
  doc->OnCmdMsg(ID_FILE_BATCH_EDIT);
  EXPECT_TRUE(boxes.seen().empty());
  ASSERT_EQ(chosen.size(), 2u);
  // Numbered in list order, each file under its own name with its own texts.
  for (size_t i = 0; i < chosen.size(); ++i) {
    auto after = ReadBack(Path(chosen[i]));
    EXPECT_EQ(Text(after->gen.FiberID), std::to_string(i + 1)) << chosen[i];
    EXPECT_EQ(Text(after->gen.CableID), chosen[i] == "T.sor" ? "CABLE-UPPER" : "CABLE-lower") << chosen[i];
  }
}

// Instruments write header texts longer than the record's fields, in code
// pages GBK cannot read. A Batch Edit of the operator writes the operator
// as typed and every other header text as the file held it.
TEST_F(BatchEdit, TextsItDoesNotSetKeepTheirBytes) {
  sorfix::GenParams gen = sorfix::InstrumentGen();
  const sorfix::SupParams sup = sorfix::InstrumentSup();
  const std::string path = Write("texts.sor", sorfix::Builder().Gen(gen).Sup(sup).Fxd().Data().Key());
  const sorfix::Bytes file = Bytes(path);
  InstallBatchEdit();
  dialogs.Next().Click(D::IDC_ADD_ALL).Click(D::IDC_CHANGE_OPERATOR).Type(D::IDC_OPERATOR, "Lee").Ok();
  doc->OnCmdMsg(ID_FILE_BATCH_EDIT);
  EXPECT_TRUE(boxes.seen().empty());
  const sorfix::Bytes saved = Bytes(path);
  gen.operatorName = "Lee";
  EXPECT_EQ(sorfix::ListedBlock(saved, "GenParams"), sorfix::GenParamsBlock(gen));
  EXPECT_EQ(sorfix::ListedBlock(saved, "SupParams"), sorfix::ListedBlock(file, "SupParams"));

  // A text it sets follows the record's rules even where the file held more.
  BatchEditRequest r;
  r.folder = root + "/";
  r.names = {"texts.sor"};
  r.changeOrigLocation = true;
  r.origLocation = "Depot";
  BatchEditFiles(*doc, r);
  gen.origLocation = "Depot";
  EXPECT_EQ(sorfix::ListedBlock(Bytes(path), "GenParams"), sorfix::GenParamsBlock(gen));
}

// Some instruments compute the checksum over every byte before it: Add All
// takes such a file without a question, and it is edited.
TEST_F(BatchEdit, AddAllTakesAFileWhoseChecksumCoversEveryByteBeforeIt) {
  const std::string path = Write("instr.sor", FileWith(Gen("I", 651)).ChecksumOverAll());
  InstallBatchEdit();
  std::vector<std::string> chosen;
  dialogs.Next()
      .Click(D::IDC_ADD_ALL)
      .Do([&](plat::Dialog& d) { chosen = Texts(static_cast<D&>(d).m_listSelected); })
      .Click(D::IDC_CHANGE_OPERATOR)
      .Type(D::IDC_OPERATOR, "Lee")
      .Ok();
  doc->OnCmdMsg(ID_FILE_BATCH_EDIT);
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_EQ(chosen, std::vector<std::string>{"instr.sor"});
  EXPECT_EQ(Text(ReadBack(path)->gen.operatorName), "Lee");
}

// Bytes an instrument padded a standard block with go back behind the
// block's fields.
TEST_F(BatchEdit, AFileWhosePaddedBlockHoldsDataIsEditedAndKeepsThePadding) {
  const sorfix::Bytes tail = {0, 0, 0, 0, 0x3d, 0xf4, 0x1e, 0xfa, 0x59, 0xf2, 0x1e, 0xfa};
  Write("padded.sor", sorfix::Builder().Gen().Sup().Fxd().Padding(tail).Key().Data());
  const sorfix::Bytes padded = Bytes(Path("padded.sor"));
  BatchEditRequest r;
  r.folder = root + "/";
  r.names = {"padded.sor"};
  r.changeCableId = true;
  r.cableId = "x";
  BatchEditFiles(*doc, r);
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_EQ(Text(ReadBack(Path("padded.sor"))->gen.CableID), "x");
  EXPECT_EQ(sorfix::ListedBlock(Bytes(Path("padded.sor")), "FxdParams"), sorfix::ListedBlock(padded, "FxdParams"));
}

// A file refused on reading is named at the end with the others left
// alone: the reader's own box does not say which file it was.
TEST_F(BatchEdit, AFileTooLargeToReadIsNamedInTheSummary) {
  Write("big.sor", sorfix::Builder::Typical().Trailing(sorfix::Bytes(kSorFileBufSize, 0)));
  Write("fine.sor", FileWith(Gen("F", 651)));
  const sorfix::Bytes big = Bytes(Path("big.sor"));
  ASSERT_GT(big.size(), kSorFileBufSize);
  BatchEditRequest r;
  r.folder = root + "/";
  r.names = {"big.sor", "fine.sor"};
  r.changeCableId = true;
  r.cableId = "x";
  boxes.AcceptOk(2);
  BatchEditFiles(*doc, r);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{
                               "File too large !", "1 file was left unchanged: it could not be read.\n\nbig.sor"}));
  EXPECT_EQ(Bytes(Path("big.sor")), big);
  EXPECT_EQ(Text(ReadBack(Path("fine.sor"))->gen.CableID), "x");
}

}  // namespace

namespace {

// Where the tree shows an item's name: left edge of the item's icon and right
// edge of its name, in the viewport's pixels.
std::pair<int, int> NameSpan(QTreeWidget* tree, QTreeWidgetItem* item) {
  const QRect rect = tree->visualItemRect(item);
  const int icon = tree->iconSize().width() > 0 ? tree->iconSize().width()
                                                : tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
  return {rect.left(), rect.left() + icon + tree->fontMetrics().horizontalAdvance(item->text(0))};
}

void ExpectNameInsidePane(QTreeWidget* tree, QTreeWidgetItem* item, const char* when) {
  const auto [left, right] = NameSpan(tree, item);
  EXPECT_GE(left, 0) << item->text(0).toStdString() << " " << when;
  EXPECT_LE(right, tree->viewport()->width())
      << item->text(0).toStdString() << " runs past the pane's right edge " << when;
}

void Click(QWidget* viewport, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(viewport, &release);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The real dialog, shown with its own event loop, on a folder five levels
// below the test folder: the chosen folder's name stands inside the tree's
// pane (the pane scrolls sideways to it), and no label of the dialog is
// cut. A click on another deep folder keeps that folder's name in view, also
// once the view's own scrolling after a click has run (Qt scrolls to the
// clicked item when the double-click time has passed; the test runs that
// scrolling at once rather than wait for it).
TEST_F(BatchEdit, TheChosenFolderOfADeepTreeShowsItsNameAndNoLabelIsCut) {
  const std::string deep = root + "/site-north/cable-0042/tray-07/splice-3/measured-2026-07-16";
  fs::create_directories(deep);
  pickerfix::WriteSmallTrace(deep + "/a.sor");
  pickerfix::WriteSmallTrace(root + "/site-north/cable-0042/tray-07/b.sor");
  pickerfix::CurrentFolder inside(deep);
  D dlg;
  const plat::DialogDriver scripted = plat::SetDialogDriver(nullptr);
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr || dlg.window() != w) {
          ADD_FAILURE() << "the dialog is not up";
          dlg.EndDialog(plat::IDCANCEL);
          return;
        }
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QTreeWidget* tree = dlg.m_tree.widget();
        QTreeWidgetItem* item = tree ? tree->currentItem() : nullptr;
        if (item == nullptr) {
          ADD_FAILURE() << "no folder is chosen";
        } else {
          EXPECT_EQ(item->text(0), "measured-2026-07-16");
          ExpectNameInsidePane(tree, item, "when the dialog opens");
          EXPECT_TRUE(tree->horizontalScrollBar()->isVisible()) << "the rest of the tree is reached by scrolling";
          EXPECT_EQ(Texts(dlg.m_listFolder), std::vector<std::string>{"a.sor"});
          EXPECT_EQ(CutOffTexts(dlg), std::vector<std::string>{});

          // Two levels up: "tray-07", its name partly left of the pane.
          QTreeWidgetItem* up = item->parent() ? item->parent()->parent() : nullptr;
          if (up == nullptr) {
            ADD_FAILURE() << "the chosen folder has no grandparent";
          } else {
            EXPECT_EQ(up->text(0), "tray-07");
            const QRect row = tree->visualItemRect(up);
            const auto [left, right] = NameSpan(tree, up);
            const QPoint at(std::clamp((left + right) / 2, 1, tree->viewport()->width() - 2), row.center().y());
            Click(tree->viewport(), at);
            EXPECT_EQ(tree->currentItem(), up) << "the click chose the folder";
            ExpectNameInsidePane(tree, up, "after the click");
            tree->scrollTo(tree->currentIndex());
            ExpectNameInsidePane(tree, up, "once the view has scrolled to the clicked item");
            EXPECT_EQ(Texts(dlg.m_listFolder), std::vector<std::string>{"b.sor"});
          }
        }
        dlg.EndDialog(plat::IDCANCEL);
      },
      Qt::QueuedConnection);
  const int result = dlg.DoModal();
  plat::SetDialogDriver(scripted);
  EXPECT_EQ(result, plat::IDCANCEL);
}

}  // namespace
