/*
 * Drives the language upload button against a simulated instrument mapped as COM1 and checks, for
 * each scripted path, the message boxes, the language status line, the progress bar trace and the
 * exact bytes the instrument received. Each case pairs an InstrumentScript and optional serial
 * hooks with the expected boxes, status and a Got kind. The loop builds the file, maps the
 * simulator, installs the hooks, uploads, resets the hooks and stops the simulator, and only then
 * compares. Two further tests trace the bar's steps and check that a second upload in the same
 * window starts from an empty status line.
 */
#include <gtest/gtest.h>

#include "platform/serial_port.h"
#include "support/event_pump.h"
#include "tool_fixture.h"

namespace {

using simfix::InstrumentScript;
using simfix::InstrumentSimulator;
using tooltest::Bar;
using tooltest::BoxSeen;

using Answer = InstrumentScript::Answer;

// Written into the language status before each upload, so a case expecting "" proves the tool
// emptied the line rather than leaving the earlier text.
constexpr const char* kEarlier = "Program Flash Ok!";  // an earlier result in line 1012
constexpr const char* kTransfer = "Transfer File...      File Size: 65536 bytes";
constexpr const char* kFlash = "Program Flash...      File Size: 65536 bytes";

// Which part of the exchange reached the instrument; the switch at the end of the case loop picks
// the check for each value.
enum class Got { Nothing, Handshake, Prefix, Body, Custom };

// One row of the path table; hooks and custom default to empty, so only the write-failure rows set
// them.
struct LanguageCase {
  const char* name;
  size_t fileSize;  // 0: an empty path
  InstrumentScript script;
  std::vector<BoxSeen> boxes;
  std::string status;  // line 1012 afterwards
  Got got;
  plat::SerialTestHooks hooks{};
  std::vector<uint8_t> custom{};
};

// Every byte the tool sends before it reads the instrument's answer; refusal rows expect exactly
// these twelve bytes, so any body byte after a refusal fails them.
std::vector<uint8_t> Handshake() { return {'f', 'e', 'n', 'd', 'r', 'o', 'x', '4', 0x00, 0x01, 0x00, 0x00}; }

// A 16-byte answer: size big-endian in bytes 0-3, eight 0xEE fill bytes, version big-endian in
// bytes 12-15. For example, size 65536 gives 00 01 00 00. keep truncates it, so keep 15 drops the
// version's low byte and the tool must time out waiting for the sixteenth byte.
std::vector<uint8_t> Answer16(uint32_t size, uint32_t version, size_t keep = 16) {
  std::vector<uint8_t> v;
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(size >> s));
  for (int i = 0; i < 8; ++i) v.push_back(0xEE);
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(version >> s));
  v.resize(keep);
  return v;
}

class LanguageUpload : public tooltest::ToolTest {};

TEST_F(LanguageUpload, EveryPathShowsItsBoxesStatusAndBytes) {
  // Deadlines a tenth of the real ones rather than a fiftieth: a prompt
  // answer must beat them even on a heavily loaded machine, and the silent
  // paths still end within a second.
  scale.emplace(10);
  // The file checks come before the port is opened, so every row with this box expects
  // Got::Nothing.
  const std::vector<BoxSeen> fileError{{"File read error!", "Error"}};
  // Only a file of exactly 65536 bytes passes; 65535 and 65537 both fail. The version is
  // little-endian in the file and big-endian from the instrument, and 0xFFFFFFFE is reported as
  // signed, -2. The size-write row gets ten handshake bytes before its fourth write fails.
  const std::vector<LanguageCase> cases = {
      {"success: 07 00 00 00 in the file is 00 00 00 07 from the instrument", 65536,
       {.answerVersion = 7, .progress = {{0, 100}, {50, 100}, {100, 100}}}, {}, "Program Flash Ok!", Got::Body},
      {"empty path", 0, {}, fileError, "", Got::Nothing},
      {"65,535 bytes", 65535, {}, fileError, "", Got::Nothing},
      {"65,537 bytes", 65537, {}, fileError, "", Got::Nothing},
      {"other version", 65536, {.answerVersion = 8}, {{"Unsurported Language Version=8", "Language Version"}}, "",
       Got::Handshake},
      {"negative version", 65536, {.answerVersion = 0xFFFFFFFE},
       {{"Unsurported Language Version=-2", "Language Version"}}, "", Got::Handshake},
      {"15-byte answer", 65536, {.answer = Answer::Given, .given = Answer16(65536, 7, 15)},
       {{"Communication Connect Failure or File Size Read Timeout!", "File Size From Quintaro"}}, "", Got::Handshake},
      {"silence", 65536, {.answer = Answer::Silence},
       {{"Communication Connect Failure or File Size Read Timeout!", "File Size From Quintaro"}}, "", Got::Handshake},
      {"FF x4", 65536, {.answerSize = 0xFFFFFFFF}, {{"File Size Too Large To The Instrument!", "File Size"}}, "",
       Got::Handshake},
      {"size 65,535", 65536, {.answerSize = 65535}, {{"File Size Read From Quintaro Error !", "File Size Error"}}, "",
       Got::Handshake},
      {"hang-up before the answer", 65536, {.answer = Answer::HangUp},
       {{"Read File Size From Quintaro!", "Com Port Read Error"}}, "", Got::Handshake},
      {"hang-up mid-body", 65536, {.hangUpAfterBody = 16}, {{"*.Bin File Transmit", "Com Write Error"}}, kTransfer,
       Got::Prefix},
      {"progress 200", 65536, {.progress = {{5, 100}, {200, 100}}},
       {{"Write Chip Progress Error Code = 200", "Write Chip"}}, kFlash, Got::Body},
      {"progress silence", 65536, {.progress = {{5, 100}}},
       {{"Write Chip Progress Information Read Timeout !", "Write Chip Progress"}}, kFlash, Got::Body},
      {"hang-up while flashing", 65536, {.progress = {{5, 100}}, .hangUpAfterProgress = true},
       {{"Write Chip Progress Information Com Read  Error !", "Com Read"}}, kFlash, Got::Body},
      {"password write fails", 65536, {}, {{"Password Transmit Error", "Com Port Write Error"}}, "", Got::Custom,
       {.failWriteNumber = 1}, {}},
      {"size write fails", 65536, {}, {{"File Size Transmit Error", "Com Port Write Error"}}, "", Got::Custom,
       {.failWriteNumber = 4}, {'f', 'e', 'n', 'd', 'r', 'o', 'x', '4', 0x00, 0x01}},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The file always carries version 7; the scripts that refuse answer with another version
    // instead.
    const std::vector<uint8_t> file = tooltest::LanguageFile(7, c.fileSize);
    // A size of 0 writes nothing and passes an empty path.
    const std::string path = c.fileSize == 0 ? "" : Write("lang.lang", file);
    InstrumentSimulator sim(c.script);
    sim.MapAs("COM1");
    // Installed per case and reset right after the upload, so a failing write in one row cannot
    // leak into the next.
    plat::SetSerialTestHooks(c.hooks);
    const tooltest::UploadResult r =
        Upload(lumapull::IDC_DOWNLOAD_LANGUAGE, "", path, [](lumapull::CUpdateToolDlg& d) {
          d.SetDlgItemText(lumapull::IDC_LANGUAGE_STATUS, kEarlier);
          d.SetDlgItemText(lumapull::IDC_PROGRAM_STATUS, "earlier");
        });
    plat::ResetSerialTestHooks();
    sim.Stop();
    EXPECT_EQ(r.boxes, c.boxes);
    EXPECT_EQ(r.languageStatus, c.status);
    EXPECT_EQ(r.programStatus, "");  // both lines emptied at the start
    EXPECT_TRUE(r.buttonsEnabledAfter);
    EXPECT_TRUE(r.portClosedAfter);
    // A hung-up line cannot be opened again; any other is free.
    if (!sim.hungUp()) {
      EXPECT_TRUE(ptyfix::PortIsFree(sim.path()));
    }
    switch (c.got) {
      case Got::Nothing:
        EXPECT_TRUE(sim.received().empty());
        break;
      case Got::Handshake:
        EXPECT_EQ(sim.received(), Handshake());
        break;
      case Got::Prefix:
        // A strict prefix: shorter than the file and equal to its start.
        ASSERT_LT(sim.body().size(), file.size());
        EXPECT_TRUE(std::equal(sim.body().begin(), sim.body().end(), file.begin()));
        break;
      case Got::Body:
        // The instrument was told 65536 and received the whole file with nothing after it.
        EXPECT_EQ(sim.announcedSize(), 65536u);
        EXPECT_EQ(sim.body(), file);
        EXPECT_TRUE(sim.afterBody().empty());
        break;
      case Got::Custom:
        EXPECT_EQ(sim.received(), c.custom);
        break;
    }
  }
}

TEST_F(LanguageUpload, BarTakesSixtyFourStepsAndNeverReachesTheEnd) {
  InstrumentSimulator sim({.progress = {{0, 10}, {100, 10}}});
  sim.MapAs("COM1");
  const tooltest::UploadResult r =
      Upload(lumapull::IDC_DOWNLOAD_LANGUAGE, "", Write("l.lang", tooltest::LanguageFile(7)));
  sim.Stop();
  // Expected language bar trace: a reset to 0..100, range 0..65536, then 64 positions 0, 1024, …
  // 64512 (never 65536), back to 0 on that range, then 0..100 following the scripted progress 0
  // and 100.
  std::vector<Bar> want{{0, 100, 0}, {0, 65536, 0}};
  for (int i = 0; i < 64; ++i) want.emplace_back(0, 65536, i * 1024);
  want.insert(want.end(), {{0, 65536, 0}, {0, 100, 0}, {0, 100, 0}, {0, 100, 100}});
  EXPECT_EQ(r.languageBar, want);
  // The program bar is only reset once at the start and never moves.
  EXPECT_EQ(r.programBar, (std::vector<Bar>{{0, 100, 0}}));
  EXPECT_TRUE(r.boxes.empty());
}

TEST_F(LanguageUpload, ASecondUploadInTheSameWindowStartsWithAnEmptyLine) {
  scale.emplace(10);  // waits a loaded machine meets in time
  const std::string path = Write("l.lang", tooltest::LanguageFile(7));
  ScriptedMessageBoxes boxes;
  // Up to five OK clicks are accepted, but only the refusal box is expected.
  boxes.AcceptOk(5);
  ScriptedDialogs dialogs;
  lumapull::CUpdateToolDlg dlg;
  dlg.m_strLanguageFile = path;
  // Kept optional so the second simulator can take COM1 only after the first has stopped.
  std::optional<InstrumentSimulator> first, second;
  first.emplace(InstrumentScript{.progress = {{100, 10}}});
  first->MapAs("COM1");
  std::vector<std::string> statuses;
  // Pumps events until the upload ends, then records the language status it left.
  auto waitAndNote = [&](plat::Dialog& d) {
    testsupport::PumpUntil([&] { return !dlg.IsUploading(); });
    statuses.push_back(d.GetDlgItemText(lumapull::IDC_LANGUAGE_STATUS));
  };
  dialogs.Next()
      .Click(lumapull::IDC_DOWNLOAD_LANGUAGE)
      .Do(waitAndNote)
      .Do([&](plat::Dialog&) {
        first->Stop();
        second.emplace(InstrumentScript{.answerVersion = 8});  // refuses the file's version
        second->MapAs("COM1");
      })
      .Click(lumapull::IDC_DOWNLOAD_LANGUAGE)
      .Do(waitAndNote)
      .Escape();
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  second->Stop();
  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_EQ(statuses[0], "Program Flash Ok!");
  EXPECT_EQ(statuses[1], "");  // not the earlier success beside the refusal
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Unsurported Language Version=8"});
  // The first upload delivered the whole file, so its success in the first status is real.
  EXPECT_EQ(first->body(), tooltest::LanguageFile(7));
}

}  // namespace
