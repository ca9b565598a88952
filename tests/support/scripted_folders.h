#pragma once
// Scripts the folder choosers of the code under test, like
// ScriptedFileDialogs does the file choosers: each chooser takes the next
// answer; a chooser with none left fails the running test (and is
// cancelled).

#include <deque>
#include <string>
#include <vector>

#include "platform/qt_filedialog.h"

class ScriptedFolderDialogs {
public:
  ScriptedFolderDialogs();
  ~ScriptedFolderDialogs();
  ScriptedFolderDialogs(const ScriptedFolderDialogs&) = delete;
  ScriptedFolderDialogs& operator=(const ScriptedFolderDialogs&) = delete;

  ScriptedFolderDialogs& Choose(const std::string& folder);
  ScriptedFolderDialogs& Cancel();

  const std::vector<plat::FolderDialogRequest>& seen() const { return seen_; }
  int unanswered() const { return static_cast<int>(script_.size()); }

private:
  std::deque<plat::FolderDialogAnswer> script_;
  std::vector<plat::FolderDialogRequest> seen_;
  plat::FolderDialogHandler previous_;
};
