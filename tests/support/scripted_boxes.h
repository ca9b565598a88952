#pragma once
// Scripts the message boxes of the code under test. While an instance
// lives, every box is recorded and answered from the script in order; a box
// with no answer left fails the running test (and is answered IDCANCEL).

#include <deque>
#include <string>
#include <vector>

#include "platform/msgbox.h"

class ScriptedMessageBoxes {
public:
  ScriptedMessageBoxes();
  ~ScriptedMessageBoxes();
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

  // Queues the answer for the next box.
  ScriptedMessageBoxes& Answer(int id);
  // Queues n boxes answered IDOK.
  ScriptedMessageBoxes& AcceptOk(int n = 1);

  const std::vector<plat::MessageBoxRequest>& seen() const { return seen_; }
  // The texts shown, in order.
  std::vector<std::string> texts() const;
  int unanswered() const { return static_cast<int>(script_.size()); }

private:
  std::deque<int> script_;
  std::vector<plat::MessageBoxRequest> seen_;
  plat::MessageBoxHandler previous_;
};
