#include "support/scripted_folders.h"

#include <gtest/gtest.h>

// Installs a folder-chooser handler for the object's lifetime. It records each request and returns
// the front queued answer; when none is left it adds a test failure and returns a default answer.
// The destructor puts the previous handler back and fails the test if queued answers were never
// used.
ScriptedFolderDialogs::ScriptedFolderDialogs() {
  previous_ = plat::SetFolderDialogHandler([this](const plat::FolderDialogRequest& req) {
    seen_.push_back(req);
    if (script_.empty()) {
      ADD_FAILURE() << "unscripted folder chooser";
      return plat::FolderDialogAnswer{};
    }
    plat::FolderDialogAnswer a = script_.front();
    script_.pop_front();
    return a;
  });
}

ScriptedFolderDialogs::~ScriptedFolderDialogs() {
  plat::SetFolderDialogHandler(std::move(previous_));
  EXPECT_EQ(unanswered(), 0) << "folder choosers scripted but not shown";
}

ScriptedFolderDialogs& ScriptedFolderDialogs::Choose(const std::string& folder) {
  script_.push_back({true, folder});
  return *this;
}

ScriptedFolderDialogs& ScriptedFolderDialogs::Cancel() {
  script_.push_back({});
  return *this;
}
