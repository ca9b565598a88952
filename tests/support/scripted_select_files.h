#pragma once
// Scripts the Select Files picker of batch printing: while an instance
// lives, each RunSelectFilesDialog takes the next scripted answer instead
// of showing the dialog. A pick with no answer left fails the running test
// (and is cancelled).
//
//   ScriptedSelectFiles pick;
//   pick.Choose(dir.path(), {"ten.sor", "thirty.sor"});  // folder gets its '/'
//   pick.Cancel();

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reports/select_files_dlg.h"

class ScriptedSelectFiles {
public:
  ScriptedSelectFiles() {
    previous_ = SetSelectFilesRunner([this](std::string& folder, std::vector<std::string>& names) {
      ++shown_;
      if (script_.empty()) {
        ADD_FAILURE() << "Select Files shown with no scripted answer";
        return false;
      }
      std::optional<Answer> answer = std::move(script_.front());
      script_.pop_front();
      if (!answer) return false;
      folder = answer->folder;
      names = answer->names;
      return true;
    });
  }
  ~ScriptedSelectFiles() { SetSelectFilesRunner(std::move(previous_)); }
  ScriptedSelectFiles(const ScriptedSelectFiles&) = delete;
  ScriptedSelectFiles& operator=(const ScriptedSelectFiles&) = delete;

  // The next pick returns folder (with a '/' added when it has none) and
  // the names exactly as given: the real dialog lower-cases them.
  ScriptedSelectFiles& Choose(std::string folder, std::vector<std::string> names) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    script_.push_back(Answer{std::move(folder), std::move(names)});
    return *this;
  }
  ScriptedSelectFiles& Cancel() {
    script_.push_back(std::nullopt);
    return *this;
  }

  int shown() const { return shown_; }
  int unanswered() const { return static_cast<int>(script_.size()); }

private:
  struct Answer {
    std::string folder;
    std::vector<std::string> names;
  };
  std::deque<std::optional<Answer>> script_;
  int shown_ = 0;
  SelectFilesRunner previous_;
};
