#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/msgbox.h"

using Session = ScriptedDialogs::Session;

Session& Session::Type(int id, std::string text) {
  steps_.push_back([id, text = std::move(text)](plat::Dialog& d) { d.TypeText(id, text); });
  return *this;
}

Session& Session::Check(int id, int state) {
  steps_.push_back([id, state](plat::Dialog& d) {
    if (d.IsDlgButtonChecked(id) != state) d.Click(id);
  });
  return *this;
}

Session& Session::Choose(int id, int index) {
  steps_.push_back([id, index](plat::Dialog& d) { d.ChooseComboItem(id, index); });
  return *this;
}

Session& Session::Click(int id) {
  steps_.push_back([id](plat::Dialog& d) { d.Click(id); });
  return *this;
}

Session& Session::Focus(int id) {
  steps_.push_back([id](plat::Dialog& d) { d.GotoDlgCtrl(id); });
  return *this;
}

Session& Session::Enter() {
  steps_.push_back([](plat::Dialog& d) { d.PressEnter(); });
  return *this;
}

Session& Session::Escape() {
  steps_.push_back([](plat::Dialog& d) { d.PressEscape(); });
  return *this;
}

Session& Session::Do(std::function<void(plat::Dialog&)> fn) {
  steps_.push_back(std::move(fn));
  return *this;
}

ScriptedDialogs::ScriptedDialogs() {
  previous_ = plat::SetDialogDriver([this](plat::Dialog& dlg) {
    const plat::DialogTemplate& tpl = dlg.dialogTemplate();
    Shown shown;
    shown.templateId = tpl.id;
    shown.caption = dlg.GetWindowText();
    for (const plat::ControlSpec& c : tpl.controls) {
      if (c.id == plat::IDC_STATIC) continue;
      shown.texts[c.id] = dlg.GetDlgItemText(c.id);
      if (c.kind == plat::ControlKind::CheckBox || c.kind == plat::ControlKind::RadioButton) {
        shown.checks[c.id] = dlg.IsDlgButtonChecked(c.id);
      }
      if (c.kind == plat::ControlKind::ComboBox) shown.selections[c.id] = dlg.ComboGetCurSel(c.id);
    }
    if (script_.empty()) {
      shown_.push_back(std::move(shown));
      ADD_FAILURE() << "unscripted dialog " << tpl.id << " \"" << tpl.caption << "\"";
      return;
    }
    Session session = std::move(script_.front());
    script_.pop_front();
    for (auto& step : session.steps_) {
      if (dlg.IsEnded()) {
        ADD_FAILURE() << "dialog " << tpl.id << " ended before its script did";
        break;
      }
      step(dlg);
      shown.focusAfterStep.push_back(dlg.GetFocusId());
    }
    shown_.push_back(std::move(shown));
    if (!dlg.IsEnded()) ADD_FAILURE() << "dialog " << tpl.id << " left open at the end of its script";
  });
}

ScriptedDialogs::~ScriptedDialogs() { plat::SetDialogDriver(std::move(previous_)); }

Session& ScriptedDialogs::Next() { return script_.emplace_back(); }
