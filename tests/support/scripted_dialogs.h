#pragma once
// Scripts the dialogs of the code under test. Each Next() queues what the
// person does in one DoModal: type into edits, check, choose, click, press
// Enter or Escape. The dialog is built and initialised as for a person and
// not shown. What its controls held when it opened, and how it ended, is
// recorded. A dialog with no script left, or left open when its script ran
// out, fails the running test (and ends with IDCANCEL).
//
//   ScriptedDialogs dialogs;
//   dialogs.Next().Type(1001, "abc").Ok();        // refused ...
//   dialogs.Next().Type(1001, "ab").Ok();         // ... and shown again

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dialog.h"

class ScriptedDialogs {
public:
  class Session {
  public:
    Session& Type(int id, std::string text);
    Session& Check(int id, int state);
    Session& Choose(int id, int index);
    Session& Click(int id);
    // Moves the focus to a control (GotoDlgCtrl), with the focus
    // notifications a person's Tab or click would send.
    Session& Focus(int id);
    Session& Ok() { return Click(plat::IDOK); }
    Session& Cancel() { return Click(plat::IDCANCEL); }
    Session& Enter();
    Session& Escape();
    // Any other look or action.
    Session& Do(std::function<void(plat::Dialog&)> fn);

  private:
    friend class ScriptedDialogs;
    std::vector<std::function<void(plat::Dialog&)>> steps_;
  };

  // What one DoModal showed.
  struct Shown {
    int templateId = 0;
    std::string caption;
    std::map<int, std::string> texts;  // every control's text at the start
    std::map<int, int> checks;         // check boxes and radio buttons at the start
    std::map<int, int> selections;     // combo boxes at the start
    std::vector<int> focusAfterStep;   // the focused control after each step
  };

  ScriptedDialogs();
  ~ScriptedDialogs();
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  Session& Next();
  const std::vector<Shown>& shown() const { return shown_; }
  int unanswered() const { return static_cast<int>(script_.size()); }

private:
  std::deque<Session> script_;
  std::vector<Shown> shown_;
  plat::DialogDriver previous_;
};

// The texts of an open dialog's labels, buttons, check boxes, radio buttons
// and group boxes that do not fit their control at its size, each as
// "text (needs N px, has M)". Empty when every text shows in full.
std::vector<std::string> CutOffTexts(plat::Dialog& dialog);
