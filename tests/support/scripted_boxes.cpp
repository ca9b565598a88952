#include "support/scripted_boxes.h"

#include <gtest/gtest.h>

// Installs a message-box handler for the object's lifetime and puts the previous one back in the
// destructor, so instances nest. Each box is recorded in seen_ and answered from the front of the
// first-in, first-out script that Answer and AcceptOk fill. An empty script adds a test failure
// and answers IDCANCEL.
ScriptedMessageBoxes::ScriptedMessageBoxes() {
  previous_ = plat::SetMessageBoxHandler([this](const plat::MessageBoxRequest& req) {
    seen_.push_back(req);
    if (script_.empty()) {
      ADD_FAILURE() << "unscripted message box: [" << req.caption << "] " << req.text;
      return static_cast<int>(plat::IDCANCEL);
    }
    int id = script_.front();
    script_.pop_front();
    return id;
  });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() { plat::SetMessageBoxHandler(std::move(previous_)); }

ScriptedMessageBoxes& ScriptedMessageBoxes::Answer(int id) {
  script_.push_back(id);
  return *this;
}

ScriptedMessageBoxes& ScriptedMessageBoxes::AcceptOk(int n) {
  for (int i = 0; i < n; ++i) script_.push_back(plat::IDOK);
  return *this;
}

std::vector<std::string> ScriptedMessageBoxes::texts() const {
  std::vector<std::string> out;
  for (const auto& r : seen_) out.push_back(r.text);
  return out;
}
