/*
 * Drives modal dialogs from queued Sessions through a dialog-driver hook held for the object's
 * lifetime, and checks open dialogs for text that does not fit. Each Session method appends one
 * step as a closure, and the steps run later, in order, on the live dialog. Before any step runs,
 * the driver snapshots the dialog's control texts, checks and combo selections. It then runs the
 * front Session and records the focus after each step. A dialog with no session, one that ended
 * early or one left open counts as a test failure. CutOffTexts measures label, group-box and
 * button texts with each widget's own font against its current size.
 */
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "platform/msgbox.h"

using Session = ScriptedDialogs::Session;

Session& Session::Type(int id, std::string text) {
  // The text is moved into the closure, so it lives until the step runs.
  steps_.push_back([id, text = std::move(text)](plat::Dialog& d) { d.TypeText(id, text); });
  return *this;
}

Session& Session::Check(int id, int state) {
  steps_.push_back([id, state](plat::Dialog& d) {
    // Clicks only when the current state differs, so the step ends in the wanted state whatever
    // the dialog started with, for a two-state box.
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
      // Static controls share IDC_STATIC and would collide in the maps, so they are skipped.
      if (c.id == plat::IDC_STATIC) continue;
      shown.texts[c.id] = dlg.GetDlgItemText(c.id);
      if (c.kind == plat::ControlKind::CheckBox || c.kind == plat::ControlKind::RadioButton) {
        shown.checks[c.id] = dlg.IsDlgButtonChecked(c.id);
      }
      if (c.kind == plat::ControlKind::ComboBox) shown.selections[c.id] = dlg.ComboGetCurSel(c.id);
    }
    // A dialog with no session is still recorded and is left untouched.
    if (script_.empty()) {
      shown_.push_back(std::move(shown));
      ADD_FAILURE() << "unscripted dialog " << tpl.id << " \"" << tpl.caption << "\"";
      return;
    }
    // The session is moved out and popped before its steps run, so a step that opens a nested
    // dialog takes the next session in the queue.
    Session session = std::move(script_.front());
    script_.pop_front();
    for (auto& step : session.steps_) {
      // The check comes before each step, so the last step may end the dialog without a failure; a
      // step that ends it early skips the rest.
      if (dlg.IsEnded()) {
        ADD_FAILURE() << "dialog " << tpl.id << " ended before its script did";
        break;
      }
      step(dlg);
      shown.focusAfterStep.push_back(dlg.GetFocusId());
    }
    shown_.push_back(std::move(shown));
    // The snapshot is stored after the steps so focusAfterStep is complete; it is stored even when
    // the dialog was left open.
    if (!dlg.IsEnded()) ADD_FAILURE() << "dialog " << tpl.id << " left open at the end of its script";
  });
}

ScriptedDialogs::~ScriptedDialogs() { plat::SetDialogDriver(std::move(previous_)); }

// Appending at the end of a deque keeps references to earlier elements valid, so a Session
// reference from an earlier Next() stays usable.
Session& ScriptedDialogs::Next() { return script_.emplace_back(); }

namespace {

// The text as shown: "&&" is one '&', a lone '&' marks the mnemonic.
QString Shown(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // An '&' is dropped and the character after it kept: "&&" gives "&" and "&File" gives "File";
    // a trailing '&' stays.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

}  // namespace

std::vector<std::string> CutOffTexts(plat::Dialog& dialog) {
  std::vector<std::string> cut;
  QDialog* window = dialog.window();
  if (window == nullptr) return cut;
  // Only text needing more pixels than the control has is listed; an exact fit passes.
  auto report = [&](const QString& text, int need, int has) {
    if (need > has) {
      cut.push_back(text.toStdString() + " (needs " + std::to_string(need) + " px, has " + std::to_string(has) + ")");
    }
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    const QFontMetrics fm(w->font());
    if (auto* label = qobject_cast<QLabel*>(w)) {
      const QString text = label->text();
      // Rich text is skipped because its drawn width is not the plain string's advance.
      if (text.isEmpty() || label->textFormat() == Qt::RichText) continue;
      const QRect room = label->contentsRect();
      if (label->wordWrap()) {
        // Every word on a line of its own at worst, and every line inside.
        for (const QString& word : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
          report(word, fm.horizontalAdvance(word), room.width());
        // The wrapped lines, each a line spacing high but the last, which
        // needs no leading below it (the bounding box may run a pixel over).
        const QRect box = fm.boundingRect(QRect(0, 0, room.width(), INT_MAX), Qt::TextWordWrap, text);
        // The line count is the bounding height divided by the line spacing, at least 1: a 45 px
        // box with 15 px spacing is 3 lines, and with a 13 px font height they need 2 * 15 + 13 =
        // 43 px.
        const int lines = std::max(1, box.height() / std::max(1, fm.lineSpacing()));
        report(text, (lines - 1) * fm.lineSpacing() + fm.height(), room.height());
      } else {
        // Without word wrap, each explicit line must fit the width on its own, and the height is
        // not checked.
        for (const QString& line : text.split('\n')) report(line, fm.horizontalAdvance(line), room.width());
      }
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
      // The title needs its shown width plus 8 px, measured against the whole box width.
      if (!box->title().isEmpty()) report(box->title(), fm.horizontalAdvance(Shown(box->title())) + 8, box->width());
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      const QString text = Shown(button->text());
      if (text.isEmpty()) continue;
      int need = fm.horizontalAdvance(text);
      QStyle* style = button->style();
      // Check boxes and radio buttons add their style's indicator width and label spacing; the
      // report shows the raw text, '&' included.
      if (qobject_cast<QCheckBox*>(button)) {
        need += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
      } else if (qobject_cast<QRadioButton*>(button)) {
        need += style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
      } else if (qobject_cast<QPushButton*>(button)) {
        need += 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) / 2;
      }
      report(button->text(), need, button->width());
    }
  }
  return cut;
}
