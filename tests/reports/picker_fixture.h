#pragma once
// What the tests of the two file pickers share: a temporary folder of
// generated traces that is the current folder while a test runs, the
// English UI texts, scripted boxes and dialogs, and looks at the picker's
// lists and buttons.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/list_box.h"
#include "reports/file_picker.h"
#include "uitext/ui_text.h"
#include "support/qt_application.h"
#include "support/scripted_boxes.h"
#include "support/scripted_dialogs.h"
#include "support/sor_builder.h"
#include "support/trace_folder.h"

namespace pickerfix {

// The current folder for the life of the object, then the one before.
class CurrentFolder {
public:
  explicit CurrentFolder(const std::string& path) : previous_(plat::GetCurrentDirectory()) { Change(path); }
  ~CurrentFolder() { Change(previous_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;
  void Change(const std::string& path) { EXPECT_EQ(::chdir(path.c_str()), 0) << path; }

private:
  std::string previous_;
};

inline std::vector<std::string> Texts(const plat::ListBox& list) {
  std::vector<std::string> t;
  for (int i = 0; i < list.GetCount(); ++i) t.push_back(list.GetText(i));
  return t;
}

// Chooses exactly these items, as the person's clicks would (the buttons
// follow).
inline void Choose(CTraceFilePicker& dlg, plat::ListBox& list, const std::vector<int>& rows) {
  list.SetSel(-1, false);
  for (int r : rows) list.SetSel(r);
  if (!rows.empty()) list.SetCaretIndex(rows.front());
  dlg.UpdateButtons();
}

// A small valid trace, quick to write and to check.
inline void WriteSmallTrace(const std::string& path) {
  ASSERT_TRUE(tracegen::WriteTraceWithEvents(path, 3, "mt", 200)) << path;
}

class PickerTest : public ::testing::Test {
protected:
  PickerTest() : root(std::filesystem::canonical(dir.path()).string()), cwd(root) {
    InitLanguageStrings();
    SelectLanguage(0);
  }
  std::string Path(const std::string& name) const { return root + "/" + name; }

  sorfix::TempDir dir;
  std::string root;
  CurrentFolder cwd;
  ScriptedMessageBoxes boxes;
  ScriptedDialogs dialogs;
};

}  // namespace pickerfix
