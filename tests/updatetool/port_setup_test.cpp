#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/registry.h"
#include "platform/serial_port.h"
#include "tool_fixture.h"

namespace {

using simfix::InstrumentScript;
using simfix::InstrumentSimulator;
using tooltest::BoxSeen;

constexpr const char* kSetUp = "Com Initialization";
const BoxSeen kProgramInit{"Com Port Init Error!", "Program:Error"};

class PortSetup : public tooltest::ToolTest {
protected:
  // One upload of each kind; returns the boxes of each.
  std::pair<std::vector<BoxSeen>, std::vector<BoxSeen>> Both(
      const std::function<void(lumapull::CUpdateToolDlg&)>& before = {}) {
    const std::string program = Write("p.bin", tooltest::Pattern(10));
    const std::string language = Write("l.lang", tooltest::LanguageFile(7));
    auto a = Upload(lumapull::IDC_DOWNLOAD_PROGRAM, program, "", before).boxes;
    auto b = Upload(lumapull::IDC_DOWNLOAD_LANGUAGE, "", language, before).boxes;
    return {a, b};
  }
};

TEST_F(PortSetup, PortThatDoesNotOpenIsReportedOncePerUpload) {
  InstrumentSimulator sim({.answer = InstrumentScript::Answer::Silence});
  sim.MapAs("COM1");
  {
    plat::SerialPort holder;  // another program holds the port
    ASSERT_TRUE(holder.Open(sim.path()));
    auto [program, language] = Both();
    EXPECT_EQ(program, std::vector<BoxSeen>{kProgramInit});
    EXPECT_EQ(language, (std::vector<BoxSeen>{{"Com Open Error", kSetUp}}));
  }
  ASSERT_TRUE(plat::Registry::SetValue("Ports", "COM1", dir.path() + "/no-such-tty"));
  auto [program, language] = Both();
  EXPECT_EQ(program, std::vector<BoxSeen>{kProgramInit});
  EXPECT_EQ(language, (std::vector<BoxSeen>{{"Com Open Error", kSetUp}}));
  sim.Stop();
  EXPECT_TRUE(sim.received().empty());
}

TEST_F(PortSetup, EachFailingStepShowsItsTextAndFreesThePort) {
  struct Case {
    const char* text;
    plat::SerialTestHooks hooks;
  } cases[] = {
      {"Tx and Rx Buffer Set Error", {.failSetupComm = true}},
      {"Comm Properties Get Error", {.failGetCommProperties = true}},
      {"Total Time Out isn't Surported", {.dropTotalTimeouts = true}},
      {"Total Time Out isn't Surported", {.failSetCommTimeouts = true}},
  };
  InstrumentSimulator sim;
  sim.MapAs("COM1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    plat::SetSerialTestHooks(c.hooks);
    auto [program, language] = Both();
    plat::ResetSerialTestHooks();
    EXPECT_EQ(program, (std::vector<BoxSeen>{{c.text, kSetUp}, kProgramInit}));
    EXPECT_EQ(language, (std::vector<BoxSeen>{{c.text, kSetUp}}));
    EXPECT_TRUE(ptyfix::PortIsFree(sim.path()));
  }
  // A path that is no terminal opens and refuses the line settings.
  ASSERT_TRUE(plat::Registry::SetValue("Ports", "COM1", Write("not-a-tty", {})));
  auto [program, language] = Both();
  EXPECT_EQ(program, (std::vector<BoxSeen>{{"Com Communication Parameter Set Error", kSetUp}, kProgramInit}));
  EXPECT_EQ(language, (std::vector<BoxSeen>{{"Com Communication Parameter Set Error", kSetUp}}));
  sim.Stop();
  EXPECT_TRUE(sim.received().empty());
}

TEST_F(PortSetup, TheNameComesFromTheTableByTheSelectedItem) {
  // COM3 is the instrument; COM1 is mapped where nothing can open.
  ASSERT_TRUE(plat::Registry::SetValue("Ports", "COM1", dir.path() + "/no-such-tty"));
  struct Case {
    const char* name;
    std::function<void(lumapull::CUpdateToolDlg&)> choose;
    bool reaches;
  } cases[] = {
      {"item 2", [](lumapull::CUpdateToolDlg& d) { d.ChooseComboItem(lumapull::IDC_COM_PORT, 2); }, true},
      {"typed com3", [](lumapull::CUpdateToolDlg& d) { d.TypeText(lumapull::IDC_COM_PORT, "com3"); }, true},
      {"typed by keys", [](lumapull::CUpdateToolDlg& d) {
         auto* cb = qobject_cast<QComboBox*>(d.GetDlgItem(lumapull::IDC_COM_PORT));
         cb->lineEdit()->clear();
         cb->lineEdit()->insert("xyz");  // as typing does: no item selected
         emit cb->lineEdit()->textEdited("xyz");
       }, false},
      {"typed COM", [](lumapull::CUpdateToolDlg& d) { d.TypeText(lumapull::IDC_COM_PORT, "COM"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InstrumentSimulator sim({.progress = {{100, 10}}});
    sim.MapAs("COM3");
    auto [program, language] = Both(c.choose);
    sim.Stop();
    if (c.reaches) {
      EXPECT_TRUE(program.empty());
      EXPECT_EQ(sim.kind(), InstrumentSimulator::Kind::Program);
      EXPECT_EQ(sim.body(), tooltest::Pattern(10));
    } else {
      EXPECT_EQ(program, std::vector<BoxSeen>{kProgramInit});
      EXPECT_EQ(language, (std::vector<BoxSeen>{{"Com Open Error", kSetUp}}));
      EXPECT_TRUE(sim.received().empty());
    }
  }
}

// The line as the terminal driver holds it: speed, data bits, parity, two
// stop bits.
struct Line {
  speed_t speed;
  tcflag_t size;
  bool parity, twoStops;
  bool operator==(const Line&) const = default;
};

Line ReadLine(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios t{};
  EXPECT_EQ(::tcgetattr(fd, &t), 0);
  ::close(fd);
  return {::cfgetospeed(&t), t.c_cflag & CSIZE, (t.c_cflag & PARENB) != 0, (t.c_cflag & CSTOPB) != 0};
}

void SetLine(const std::string& path, speed_t speed, tcflag_t size, bool parity, bool twoStops) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios t{};
  ASSERT_EQ(::tcgetattr(fd, &t), 0);
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | CSTOPB)) | size | (parity ? PARENB : 0) | (twoStops ? CSTOPB : 0);
  ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
  ::close(fd);
}

// Both uploads set the line to 115200 8N1, whatever it was before. (A
// pseudo-terminal holds 8 bits and no parity whatever it is asked, so the
// speed and the stop bits are what show a change here.)
TEST_F(PortSetup, BothUploadsSetTheLineTo115200EightNoneOne) {
  for (int button : {lumapull::IDC_DOWNLOAD_PROGRAM, lumapull::IDC_DOWNLOAD_LANGUAGE}) {
    SCOPED_TRACE(button);
    InstrumentSimulator sim({.progress = {{100, 10}}});
    sim.MapAs("COM1");
    SetLine(sim.path(), B9600, CS8, false, true);
    ASSERT_EQ(ReadLine(sim.path()), (Line{B9600, CS8, false, true}));
    const bool program = button == lumapull::IDC_DOWNLOAD_PROGRAM;
    const auto r = Upload(button, program ? Write("p.bin", tooltest::Pattern(10)) : "",
                          program ? "" : Write("l.lang", tooltest::LanguageFile(7)));
    EXPECT_TRUE(r.boxes.empty());
    EXPECT_EQ(ReadLine(sim.path()), (Line{B115200, CS8, false, false}));
    sim.Stop();
  }
}

// The tool's waits at their edges: a byte that comes a little before the
// wait ends is taken, one a little after is not. Per byte the program
// waits 2000 ms and the language 500 ms, each plus 1000 ms: the size echo
// (4 or 16 bytes) 9 s either way, a progress byte 3 s or 1.5 s; so the same
// late progress byte is taken by one and refused by the other.
TEST_F(PortSetup, TheWaitsEndWhereTheyShould) {
  const std::vector<BoxSeen> programEcho{{"Read File Size Error!", "Program:Read Error"}};
  const std::vector<BoxSeen> languageEcho{
      {"Communication Connect Failure or File Size Read Timeout!", "File Size From Quintaro"}};
  const std::vector<BoxSeen> programProgress{
      {"Write Chip Progress Information Read Timeout !", "Write Chip Progress"}};
  const std::vector<BoxSeen> languageProgress = programProgress;
  struct Case {
    const char* name;
    int button;
    int scale;  // chosen so that every margin stays 250 ms or more of real time
    InstrumentScript script;
    std::vector<BoxSeen> boxes;
  } cases[] = {
      {"program echo at 8 s", lumapull::IDC_DOWNLOAD_PROGRAM, 4, {.answerDelayMs = 8000, .progress = {{100, 0}}}, {}},
      {"program echo at 10 s", lumapull::IDC_DOWNLOAD_PROGRAM, 4, {.answerDelayMs = 10000}, programEcho},
      {"language echo at 8 s", lumapull::IDC_DOWNLOAD_LANGUAGE, 4, {.answerDelayMs = 8000, .progress = {{100, 0}}}, {}},
      {"language echo at 10 s", lumapull::IDC_DOWNLOAD_LANGUAGE, 4, {.answerDelayMs = 10000}, languageEcho},
      {"program progress at 2.25 s", lumapull::IDC_DOWNLOAD_PROGRAM, 2, {.progress = {{100, 2250}}}, {}},
      {"program progress at 3.6 s", lumapull::IDC_DOWNLOAD_PROGRAM, 2, {.progress = {{100, 3600}}}, programProgress},
      {"language progress at 1 s", lumapull::IDC_DOWNLOAD_LANGUAGE, 2, {.progress = {{100, 1000}}}, {}},
      {"language progress at 2.25 s", lumapull::IDC_DOWNLOAD_LANGUAGE, 2, {.progress = {{100, 2250}}},
       languageProgress},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scale.emplace(static_cast<uint32_t>(c.scale));
    InstrumentSimulator sim(c.script);
    sim.MapAs("COM1");
    const bool program = c.button == lumapull::IDC_DOWNLOAD_PROGRAM;
    const auto r = Upload(c.button, program ? Write("p.bin", tooltest::Pattern(10)) : "",
                          program ? "" : Write("l.lang", tooltest::LanguageFile(7)));
    sim.Stop();
    EXPECT_EQ(r.boxes, c.boxes);
    if (c.boxes.empty()) {
      EXPECT_EQ(program ? r.programStatus : r.languageStatus,
                program ? "Program Flash Ok!      File Size: 10 bytes" : "Program Flash Ok!");
    }
  }
}

}  // namespace
