// Seeded random instruments: answers of 0-20 bytes, random size and
// version fields, random progress bytes and hang-ups at random points. Every
// upload must end in exactly one of the outcomes the tool knows, with the
// port closed and the tool ready for the next one.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "tool_fixture.h"

namespace {

using simfix::InstrumentScript;
using simfix::InstrumentSimulator;
using tooltest::BoxSeen;
using Answer = InstrumentScript::Answer;

// Fixture for many random runs; each test starts from the same fixed seed, so a failing run can be
// replayed.
class BoundedInput : public tooltest::ToolTest {
protected:
  // Deadlines are divided by 200, so each silent instrument ends its run quickly.
  BoundedInput() { scale.emplace(200); }

  // Builds one random instrument. Out of 100, a kind below 15 (language) or 35 (program) answers
  // correctly, below 85 sends raw bytes, below 93 stays silent, and the rest hang up. A correct
  // answer still carries a random size one time in four and a random version one time in three, so
  // Right does not promise success.
  InstrumentScript RandomScript(bool language, uint32_t size, uint32_t version) {
    InstrumentScript s;
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int kind = pick(100);
    if (kind < (language ? 15 : 35)) {
      s.answer = Answer::Right;
      s.answerSize = pick(4) == 0 ? static_cast<uint32_t>(rng()) : size;
      s.answerVersion = pick(3) == 0 ? static_cast<uint32_t>(rng()) : version;
    } else if (kind < 85) {
      s.answer = Answer::Given;
      // pick(21) gives 0 to 20 random bytes.
      s.given.resize(static_cast<size_t>(pick(21)));
      for (uint8_t& b : s.given) b = static_cast<uint8_t>(rng());
      // Sometimes a well-formed size field.
      if (s.given.size() >= 4 && pick(2) == 0) {
        // Writes size big-endian into the first four bytes; size 2500 gives 00 00 09 C4.
        for (int i = 0; i < 4; ++i) s.given[static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (24 - 8 * i));
      }
    } else if (kind < 93) {
      s.answer = Answer::Silence;
    } else {
      s.answer = Answer::HangUp;
    }
    // One time in five the line drops after fewer than size body bytes; pick needs size of at
    // least 1, which both tests ensure.
    if (pick(5) == 0) s.hangUpAfterBody = static_cast<size_t>(pick(static_cast<int>(size)));
    const int steps = pick(6);
    for (int i = 0; i < steps; ++i) {
      const int r = pick(10);
      // Six in ten are in range 0-99, two in ten exactly 100, and two in ten any byte, so codes
      // above 100 also occur.
      const uint8_t value = r < 6 ? static_cast<uint8_t>(pick(100)) : r < 8 ? 100 : static_cast<uint8_t>(rng());
      // One delay in four is 4000 ms; the rest are under 1000 ms.
      s.progress.push_back({value, pick(4) == 0 ? 4000 : pick(1000)});
    }
    s.hangUpAfterProgress = pick(3) == 0;
    return s;
  }

  std::mt19937 rng{20260101};
};

// Checks a box against the outcomes the tool can report. Program uploads must match the exact set;
// language uploads also accept any version refusal and a progress error code of 101 to 255.
bool Known(const BoxSeen& box, bool language) {
  static const std::set<BoxSeen> program = {
      {"Read File Size From Quintaro!", "Program:Read Error"},
      {"Read File Size Error!", "Program:Read Error"},
      {"File Size Is Too Large!", "Program:Read Error"},
      {"File Size Is Difference!", "Program:Read Error"},
      {"*.Bin File Transmit", "Com Write Error"},
      {"Write Chip Progress Information Com Read  Error !", "Com Read"},
      {"Write Chip Progress Information Read Timeout !", "Write Chip Progress"},
  };
  static const std::set<BoxSeen> lang = {
      {"Read File Size From Quintaro!", "Com Port Read Error"},
      {"Communication Connect Failure or File Size Read Timeout!", "File Size From Quintaro"},
      {"File Size Too Large To The Instrument!", "File Size"},
      {"File Size Read From Quintaro Error !", "File Size Error"},
      {"*.Bin File Transmit", "Com Write Error"},
      {"Write Chip Progress Information Com Read  Error !", "Com Read"},
      {"Write Chip Progress Information Read Timeout !", "Write Chip Progress"},
  };
  if (!language) return program.count(box) != 0;
  if (lang.count(box) != 0) return true;
  if (box.second == "Language Version") return box.first.rfind("Unsurported Language Version=", 0) == 0;
  if (box.second == "Write Chip") {
    const std::string prefix = "Write Chip Progress Error Code = ";
    if (box.first.rfind(prefix, 0) != 0) return false;
    // The text after the prefix must be a number, or stoi throws.
    const int code = std::stoi(box.first.substr(prefix.size()));
    return code >= 101 && code <= 255;
  }
  return false;
}

TEST_F(BoundedInput, ProgramUploadsAgainstRandomInstruments) {
  for (int run = 0; run < 300; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // Sizes run from 1 to 3000, never 0.
    const size_t size = 1 + rng() % 3000;
    const std::vector<uint8_t> file = tooltest::Pattern(size, static_cast<unsigned>(run));
    InstrumentSimulator sim(RandomScript(false, static_cast<uint32_t>(size), 0));
    sim.MapAs("COM1");
    const tooltest::UploadResult r = Upload(lumapull::IDC_DOWNLOAD_PROGRAM, Write("p.bin", file), "");
    sim.Stop();
    // At most one box per upload.
    ASSERT_LE(r.boxes.size(), 1u);
    if (r.boxes.empty()) {
      EXPECT_EQ(r.programStatus, "Program Flash Ok!      File Size: " + std::to_string(size) + " bytes");
      EXPECT_EQ(sim.body(), file);
    } else {
      EXPECT_TRUE(Known(r.boxes[0], false)) << r.boxes[0].first;
    }
    EXPECT_TRUE(r.portClosedAfter);
    EXPECT_TRUE(r.buttonsEnabledAfter);
    // Even on failure, the instrument holds at most a prefix of the file and nothing after it.
    EXPECT_LE(sim.body().size(), size);
    EXPECT_TRUE(std::equal(sim.body().begin(), sim.body().end(), file.begin()));
    EXPECT_TRUE(sim.afterBody().empty());
  }
}

TEST_F(BoundedInput, LanguageUploadsAgainstRandomInstruments) {
  for (int run = 0; run < 120; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const uint32_t version = static_cast<uint32_t>(rng());
    const std::vector<uint8_t> file = tooltest::LanguageFile(version);
    // The size is fixed at 65536 for every language run.
    InstrumentSimulator sim(RandomScript(true, 65536, version));
    sim.MapAs("COM1");
    const tooltest::UploadResult r = Upload(lumapull::IDC_DOWNLOAD_LANGUAGE, "", Write("l.lang", file));
    sim.Stop();
    ASSERT_LE(r.boxes.size(), 1u);
    if (r.boxes.empty()) {
      EXPECT_EQ(r.languageStatus, "Program Flash Ok!");
      EXPECT_EQ(sim.body(), file);
    } else {
      EXPECT_TRUE(Known(r.boxes[0], true)) << r.boxes[0].first << " / " << r.boxes[0].second;
    }
    EXPECT_TRUE(r.portClosedAfter);
    EXPECT_TRUE(r.buttonsEnabledAfter);
    EXPECT_TRUE(std::equal(sim.body().begin(), sim.body().end(), file.begin()));
    EXPECT_TRUE(sim.afterBody().empty());
  }
}

}  // namespace
