#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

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

}  // namespace
