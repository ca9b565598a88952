/*
 * Drives the program upload button against a simulated instrument and checks, for each path, the
 * message boxes, the program status line, the bar trace and the bytes the instrument received.
 * ProgramUpload::Make turns a case's file kind into a path: a good or large file, a missing name,
 * a folder, a fifo, a dangling link, an empty file or a sparse 2^31-byte file. The case loop maps
 * the simulator, installs serial hooks, uploads, resets the hooks and stops the simulator before
 * comparing. Two more tests trace the bar and check that the window stays usable across three
 * uploads.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/serial_port.h"
#include "support/event_pump.h"
#include "tool_fixture.h"

namespace {

using simfix::InstrumentScript;
using simfix::InstrumentSimulator;
using tooltest::Bar;
using tooltest::BoxSeen;

using Answer = InstrumentScript::Answer;

// 2500 is the size of the fixture's good file, the only file the transfer and flash rows use.
constexpr const char* kTransfer = "Transfer File...      File Size: 2500 bytes";
constexpr const char* kFlash = "Program Flash...      File Size: 2500 bytes";

// What reached the instrument.
enum class Got { Nothing, Handshake, Prefix, Body, Custom };

// One row of the path table; only the write-failure rows set hooks and custom.
struct ProgramCase {
  const char* name;
  std::string file;  // a name the fixture makes, or "" for an empty path
  InstrumentScript script;
  std::vector<BoxSeen> boxes;
  std::string status;  // line 1011 afterwards
  Got got;
  plat::SerialTestHooks hooks{};
  std::vector<uint8_t> custom{};  // Got::Custom: every byte received
};

// Eight password bytes then the size big-endian; for 2500 that is 00 00 09 C4. Refusal rows expect
// exactly these bytes and nothing more.
std::vector<uint8_t> Handshake(uint32_t size) {
  std::vector<uint8_t> v{'q', 'u', 'i', 'l', 'm', 'a', 'r', 'k'};
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(size >> s));
  return v;
}

class ProgramUpload : public tooltest::ToolTest {
protected:
  // Makes the named file kind and returns its path.
  std::string Make(const std::string& kind) {
    // An empty kind gives an empty path, which the table expects to raise the "Please Select a bin
    // file!" warning.
    if (kind.empty()) return "";
    if (kind == "good") return Write("prog.bin", file);
    if (kind == "big") return Write("big.bin", big);
    if (kind == "missing") return dir.path() + "/none.bin";
    if (kind == "folder") return dir.path();
    // A fifo is not a regular file; the table expects the same file error as a missing file, with
    // nothing sent.
    if (kind == "fifo") {
      const std::string p = dir.path() + "/fifo.bin";
      ::mkfifo(p.c_str(), 0600);
      return p;
    }
    if (kind == "dangling") {
      const std::string p = dir.path() + "/link.bin";
      // The link points at a name that is never created.
      std::filesystem::create_symlink(dir.path() + "/gone.bin", p);
      return p;
    }
    if (kind == "empty") return Write("empty.bin", {});
    if (kind == "sparse") {
      const std::string p = dir.path() + "/huge.bin";
      // ftruncate to 2^31 bytes makes a file of 2147483648 bytes without writing data, one past
      // the largest signed 32-bit value.
      const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0644);
      EXPECT_EQ(::ftruncate(fd, int64_t{1} << 31), 0);
      ::close(fd);
      return p;
    }
    // An unknown kind fails the test and falls back to an empty path.
    ADD_FAILURE() << kind;
    return "";
  }

  const std::vector<uint8_t> file = tooltest::Pattern(2500);
  // Large enough that a hang-up after 1500 body bytes comes before the tool could push the rest
  // into the pseudo-terminal's buffers.
  const std::vector<uint8_t> big = tooltest::Pattern(200000);
};

TEST_F(ProgramUpload, EveryPathShowsItsBoxesStatusAndBytes) {
  // Deadlines a tenth of the real ones rather than a fiftieth: a prompt
  // answer must beat them even on a heavily loaded machine, and the silent
  // paths still end within a second.
  scale.emplace(10);
  const std::vector<BoxSeen> fileError{{"File read error!", "Error"}};
  const std::vector<BoxSeen> readError{{"Read File Size Error!", "Program:Read Error"}};
  const std::vector<BoxSeen> timeout{{"Write Chip Progress Information Read Timeout !", "Write Chip Progress"}};
  // Echo rows: silence or fewer than four bytes give the read error; FF FF FF FF (4294967295) is
  // too large; 00 00 09 C5 is 2501 against 2500, so it differs. A progress byte of 101 is not
  // accepted and ends in the same timeout as silence. The size-write row sees the password and one
  // size byte before its third write fails.
  std::vector<ProgramCase> cases = {
      {"success", "good", {.progress = {{0, 100}, {37, 100}, {100, 100}}}, {}, "Program Flash Ok!      File Size: 2500 bytes", Got::Body},
      {"empty path", "", {}, {{"Please Select a bin file!", "Warning"}}, "", Got::Nothing},
      {"missing file", "missing", {}, fileError, "", Got::Nothing},
      {"folder", "folder", {}, fileError, "", Got::Nothing},
      {"fifo", "fifo", {}, fileError, "", Got::Nothing},
      {"dangling link", "dangling", {}, fileError, "", Got::Nothing},
      {"empty file", "empty", {}, fileError, "", Got::Nothing},
      {"2^31 bytes", "sparse", {}, fileError, "", Got::Nothing},
      {"echo silence", "good", {.answer = Answer::Silence}, readError, "", Got::Handshake},
      {"2-byte echo", "good", {.answer = Answer::Given, .given = {0x00, 0x00}}, readError, "", Got::Handshake},
      {"short echo of FF", "good", {.answer = Answer::Given, .given = {0xFF, 0xFF, 0xFF}}, readError, "", Got::Handshake},
      {"FF x4", "good", {.answer = Answer::Given, .given = {0xFF, 0xFF, 0xFF, 0xFF}},
       {{"File Size Is Too Large!", "Program:Read Error"}}, "", Got::Handshake},
      {"echo off by one", "good", {.answer = Answer::Given, .given = {0x00, 0x00, 0x09, 0xC5}},
       {{"File Size Is Difference!", "Program:Read Error"}}, "", Got::Handshake},
      {"hang-up before the echo", "good", {.answer = Answer::HangUp},
       {{"Read File Size From Quintaro!", "Program:Read Error"}}, "", Got::Handshake},
      // The line hangs up long before the tool could have written the rest
      // into the pseudo-terminal's buffers.
      {"hang-up mid-body", "big", {.hangUpAfterBody = 1500}, {{"*.Bin File Transmit", "Com Write Error"}},
       "Transfer File...      File Size: 200000 bytes", Got::Prefix},
      {"progress silence", "good", {.progress = {{12, 100}}}, timeout, kFlash, Got::Body},
      {"progress 101", "good", {.progress = {{101, 100}}}, timeout, kFlash, Got::Body},
      {"hang-up while flashing", "good", {.progress = {{0, 100}}, .hangUpAfterProgress = true},
       {{"Write Chip Progress Information Com Read  Error !", "Com Read"}}, kFlash, Got::Body},
      {"password write fails", "good", {}, {{"Password Transmit Error", "Program:Write Error"}}, "", Got::Custom,
       {.failWriteNumber = 1}, {}},
      {"size write fails", "good", {}, {{"File Size Transmit Error", "Program:Write Error"}}, "", Got::Custom,
       {.failWriteNumber = 3}, {'q', 'u', 'i', 'l', 'm', 'a', 'r', 'k', 0x00}},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    InstrumentSimulator sim(c.script);
    sim.MapAs("COM1");
    plat::SetSerialTestHooks(c.hooks);
    // Make runs inside the loop, so the fifo, link and sparse file are recreated in the fixture's
    // folder for each case.
    const tooltest::UploadResult r = Upload(lumapull::IDC_DOWNLOAD_PROGRAM, Make(c.file), "");
    plat::ResetSerialTestHooks();
    sim.Stop();
    EXPECT_EQ(r.boxes, c.boxes);
    EXPECT_EQ(r.programStatus, c.status);
    EXPECT_TRUE(r.buttonsEnabledAfter);
    EXPECT_TRUE(r.portClosedAfter);
    // A hung-up line cannot be opened again; any other is free.
    if (!sim.hungUp()) {
      EXPECT_TRUE(ptyfix::PortIsFree(sim.path()));
    }
    // Whatever arrived, the simulator must not class the exchange as Kind::Wrong.
    EXPECT_NE(sim.kind(), InstrumentSimulator::Kind::Wrong);
    switch (c.got) {
      case Got::Nothing:
        EXPECT_TRUE(sim.received().empty());
        break;
      case Got::Handshake:
        // A refusal ends the exchange after the handshake.
        EXPECT_EQ(sim.received(), Handshake(2500));  // no body after a refusal
        break;
      case Got::Prefix:
        ASSERT_LT(sim.body().size(), big.size());
        EXPECT_TRUE(std::equal(sim.body().begin(), sim.body().end(), big.begin()));
        // The instrument was told the full 200000 bytes even though fewer arrived.
        EXPECT_EQ(sim.announcedSize(), big.size());
        break;
      case Got::Body:
        // The announced size matches what arrived, and nothing came after the body.
        EXPECT_EQ(sim.announcedSize(), sim.body().size());
        EXPECT_EQ(sim.body(), file);
        EXPECT_TRUE(sim.afterBody().empty());
        break;
      case Got::Custom:
        EXPECT_EQ(sim.received(), c.custom);
        break;
    }
  }
}

TEST_F(ProgramUpload, BarMovesEveryThousandBytesThenFollowsTheFlash) {
  InstrumentSimulator sim({.progress = {{0, 10}, {37, 10}, {100, 10}}});
  sim.MapAs("COM1");
  const tooltest::UploadResult r = Upload(lumapull::IDC_DOWNLOAD_PROGRAM, Write("p.bin", file), "");
  sim.Stop();
  // During the transfer the bar range is the file size and the position moves only in whole
  // thousands: for 2500 bytes it reads 0, 1000, 2000, then 100 of 100. After that it is reset to
  // 0..100 and follows the progress bytes 0, 37 and 100.
  const std::vector<Bar> want{{0, 100, 0},       {0, 2500, 0},   {0, 2500, 0},  {0, 2500, 0}, {0, 2500, 1000},
                              {0, 2500, 2000},   {0, 100, 100},  {0, 100, 0},   {0, 100, 0},  {0, 100, 37},
                              {0, 100, 100}};
  EXPECT_EQ(r.programBar, want);
  // The language bar is only reset at the start.
  EXPECT_EQ(r.languageBar, (std::vector<Bar>{{0, 100, 0}}));
  EXPECT_TRUE(r.boxes.empty());
}

TEST_F(ProgramUpload, StaysUsableAndClearsAnEarlierResultWhenTheNextFailsEarly) {
  const std::string path = Write("p.bin", file);
  ScriptedMessageBoxes boxes;
  boxes.AcceptOk(5);
  ScriptedDialogs dialogs;
  lumapull::CUpdateToolDlg dlg;
  dlg.m_strProgramFile = path;
  // Optional so each simulator is created only once the previous one has stopped and COM1 is free.
  std::optional<InstrumentSimulator> first, second;
  first.emplace(InstrumentScript{.progress = {{100, 10}}});
  first->MapAs("COM1");
  std::vector<std::string> statuses;
  // Pumps events until the upload finishes, then records the program status it left.
  auto waitAndNote = [&](plat::Dialog& d) {
    testsupport::PumpUntil([&] { return !dlg.IsUploading(); });
    statuses.push_back(d.GetDlgItemText(lumapull::IDC_PROGRAM_STATUS));
  };
  dialogs.Next()
      .Click(lumapull::IDC_DOWNLOAD_PROGRAM)
      .Do(waitAndNote)
      .Do([&](plat::Dialog& d) {
        first->Stop();
        // Fills the other status line so the next upload can be seen to empty it.
        d.SetDlgItemText(lumapull::IDC_LANGUAGE_STATUS, "Program Flash Ok!");
        // Points at a file that does not exist, so the second upload fails before opening the
        // port.
        dlg.m_strProgramFile = dir.path() + "/gone.bin";
      })
      .Click(lumapull::IDC_DOWNLOAD_PROGRAM)
      .Do(waitAndNote)
      .Do([&](plat::Dialog& d) {
        // The upload empties the other upload's line at its start.
        EXPECT_EQ(d.GetDlgItemText(lumapull::IDC_LANGUAGE_STATUS), "");
        // A fresh simulator for the third upload, which must succeed in the same window.
        second.emplace(InstrumentScript{.progress = {{100, 10}}});
        second->MapAs("COM1");
        dlg.m_strProgramFile = path;
      })
      .Click(lumapull::IDC_DOWNLOAD_PROGRAM)
      .Do(waitAndNote)
      .Escape();
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  second->Stop();
  ASSERT_EQ(statuses.size(), 3u);
  EXPECT_EQ(statuses[0], "Program Flash Ok!      File Size: 2500 bytes");
  EXPECT_EQ(statuses[1], "");  // not the earlier success beside a failure
  EXPECT_EQ(statuses[2], "Program Flash Ok!      File Size: 2500 bytes");
  // Only the missing file raised a box; both successes showed none.
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"File read error!"});
  EXPECT_EQ(first->body(), file);
  EXPECT_EQ(second->body(), file);
}

}  // namespace
