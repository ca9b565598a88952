// A trace file is replaced only by one that opens again as the trace: File
// Open, an edit in Edit Trace Information, then Save and Save As through
// their commands, on a file whose rewrite would not read back and on images
// a test hook spoils before they are read back.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "document/write_check.h"
#include "platform/command_router.h"
#include "resources/command_ids.h"
#include "shell/app_fixture.h"
#include "shell/trace_info_dlg.h"
#include "support/scripted_dialogs.h"

namespace {

using shelltest::AppTest;

constexpr char kAtRisk[] =
    "Some data blocks of this file cannot be written back, so saving over it would lose them.\n"
    "Save the trace under another name?";
constexpr char kNotReadBack[] =
    "The trace was not saved: written to a file, it would not read back as the same trace.\n"
    "No file was changed, and the trace keeps its edits.";

sorfix::Bytes Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SaveReadBack : public AppTest {
protected:
  ~SaveReadBack() override { SetBuiltImageHook(nullptr); }

  // A new run of the program with path opened through File Open and text
  // typed into a field of Edit Trace Information.
  void OpenAndEdit(const std::string& path, int field, const std::string& text) {
    ASSERT_TRUE(Start());
    dialogs.Choose(path);
    app->OnFileOpen();
    ASSERT_EQ(doc().m_strTraceName, path);
    infoDialogs.Next().Type(field, text).Ok();
    doc().OnCmdMsg(ID_EDIT_TRACE_INFO);
    ASSERT_TRUE(doc().IsModified());
  }

  // Nothing on disk changed, no copy was made, and the trace is still the
  // edited one under its own name.
  void ExpectNothingReplaced(const std::string& path, const sorfix::Bytes& original) {
    EXPECT_EQ(Bytes(path), original);
    EXPECT_FALSE(std::filesystem::exists(Path("copy.sor")));
    EXPECT_FALSE(std::filesystem::exists(Path("copy.trc")));
    EXPECT_TRUE(doc().IsModified());
    EXPECT_EQ(doc().m_strTraceName, path);
  }

  ScriptedDialogs infoDialogs;
};

// The layout opens, but a rewrite writes FxdParams once with the first
// entry's padding behind it, which begins with KeyEvents' name: the copy
// would not open. Save in place asks for another name, and Save As there or
// from its own command writes nothing and says why.
TEST_F(SaveReadBack, AFileListingFxdParamsTwiceIsNeverReplacedByOneThatWouldNotOpen) {
  const std::string path = WriteSor("twice.sor", sorfix::FxdListedTwice());
  const sorfix::Bytes original = Bytes(path);
  ASSERT_NO_FATAL_FAILURE(OpenAndEdit(path, CTraceInfoDlg::kIdOperator, "Kim"));
  ASSERT_EQ(doc().m_sorRecord.key.eventCount, 6);

  boxes.Answer(plat::IDNO);
  EXPECT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE));
  ExpectNothingReplaced(path, original);

  boxes.Answer(plat::IDYES).AcceptOk();
  dialogs.Choose(Path("copy"));
  EXPECT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE));
  ExpectNothingReplaced(path, original);

  boxes.AcceptOk();
  dialogs.Choose(Path("copy"));
  EXPECT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE_AS));
  ExpectNothingReplaced(path, original);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{kAtRisk, kAtRisk, kNotReadBack, kNotReadBack}));
  EXPECT_STREQ(doc().m_sorRecord.gen.operatorName, "Kim");

  // The file still opens, as it was.
  ASSERT_TRUE(Start());
  dialogs.Choose(path);
  app->OnFileOpen();
  EXPECT_EQ(doc().m_strTraceName, path);
  EXPECT_STREQ(doc().m_sorRecord.gen.operatorName, sorfix::GenParams{}.operatorName.c_str());
  EXPECT_EQ(doc().m_sorRecord.key.eventCount, 6);
}

// No layout of ours makes the writer build an image its reader refuses or
// reads otherwise apart from the ones above, so a hook spoils the image
// between building and reading back: Save writes nothing and says why, and
// once the image is sound the same edit is saved.
TEST_F(SaveReadBack, AnImageThatWouldNotReadBackReplacesNothing) {
  const struct {
    const char* name;
    bool trc;
    void (*spoil)(uint8_t*, uint32_t);
  } cases[] = {
      // Refused by the reader: a pulse-width count no file holds.
      {"refused.sor", false, sorfix::SpoilPulseWidthCount},
      // Read, but a field differs: the wavelength, after the date and unit.
      {"changed.sor", false,
       [](uint8_t* image, uint32_t length) {
         ++image[sorfix::FxdParamsAt(image, length) + 10 + 4 + 2];
         sorfix::RightChecksum(image, length);
       }},
      // A .trc the reader refuses: it no longer starts "SP".
      {"refused.trc", true, [](uint8_t* image, uint32_t) { image[0] = 'X'; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.trc ? WriteTrc(c.name) : WriteSor(c.name);
    const sorfix::Bytes original = Bytes(path);
    const int field = c.trc ? static_cast<int>(CTraceInfo2Dlg::kIdCableId) : static_cast<int>(CTraceInfoDlg::kIdCableId);
    ASSERT_NO_FATAL_FAILURE(OpenAndEdit(path, field, "C-77"));
    SetBuiltImageHook(c.spoil);
    const size_t shown = boxes.seen().size();
    boxes.AcceptOk();
    EXPECT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE));
    ASSERT_EQ(boxes.seen().size(), shown + 1);
    EXPECT_EQ(boxes.seen().back().text, kNotReadBack);
    ExpectNothingReplaced(path, original);

    SetBuiltImageHook(nullptr);
    EXPECT_TRUE(plat::CommandRouter::Execute(ID_FILE_SAVE));
    EXPECT_FALSE(doc().IsModified());
    EXPECT_NE(Bytes(path), original);
    ASSERT_TRUE(Start());
    dialogs.Choose(path);
    app->OnFileOpen();
    EXPECT_STREQ(c.trc ? doc().m_trcRecord.cableId : doc().m_sorRecord.gen.CableID, "C-77");
  }
}

}  // namespace
