#pragma once
// Runs the update tool's dialog offscreen against the instrument simulator:
// the simulator's pseudo-terminal is mapped as "COM1" in a redirected
// registry store, boxes and dialogs are scripted, and the time-outs are
// scaled so that the 9 s and 3 s waits take a fraction of a second.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/test_time_scale.h"
#include "support/instrument_simulator.h"
#include "support/pty_pair.h"
#include "support/qt_application.h"
#include "support/scripted_boxes.h"
#include "support/scripted_dialogs.h"
#include "support/sor_builder.h"
#include "updatetool/update_tool_dlg.h"

namespace tooltest {

using Bar = std::tuple<int, int, int>;  // lower, upper, position after a call
using BoxSeen = std::pair<std::string, std::string>;  // text, caption

// What one upload showed.
struct UploadResult {
  std::vector<BoxSeen> boxes;
  std::string programStatus;   // 1011 afterwards
  std::string languageStatus;  // 1012 afterwards
  std::vector<Bar> programBar;   // every change of 1009
  std::vector<Bar> languageBar;  // every change of 1010
  bool buttonsEnabledAfter = false;
  bool portClosedAfter = false;  // the dialog's port object
};

// A file of n bytes that runs through every byte value.
std::vector<uint8_t> Pattern(size_t n, unsigned seed = 7);
// A language file: 64 KiB (or n bytes) with the version at bytes 32-35,
// least significant first.
std::vector<uint8_t> LanguageFile(uint32_t version, size_t n = 65536);

class ToolTest : public ::testing::Test {
protected:
  ToolTest();
  ~ToolTest() override;

  // Runs one upload of the button (1003 or 1008) in a fresh dialog, with
  // the paths given; `before` runs first on the open dialog (choose a port,
  // type into the combo, ...). Every box is answered OK.
  UploadResult Upload(int button, const std::string& programPath, const std::string& languagePath,
                      const std::function<void(lumapull::CUpdateToolDlg&)>& before = {});

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    return dir.Write(name, bytes);
  }

  ptyfix::ScopedConfigDir config;
  sorfix::TempDir dir;
  std::optional<plat::ScopedTestTimeScale> scale;
};

}  // namespace tooltest
