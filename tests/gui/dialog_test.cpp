#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>

#include <algorithm>
#include <string>
#include <vector>

#include "support/scripted_boxes.h"
#include "support/scripted_dialogs.h"

namespace {

using plat::ControlKind;

enum : int {
  kName = 1001,
  kLength = 1002,
  kCount = 1003,
  kShow = 1004,
  kRadio0 = 1005,
  kRadio1 = 1006,
  kRadio2 = 1007,
  kKind = 1008,
  kApply = 1009,
  kNotes = 1010,
};

plat::DialogTemplate Template() {
  return {321,
          "Entries",
          200,
          140,
          {
              {plat::IDC_STATIC, ControlKind::Static, "&Name:", 4, 4, 40, 8, 0},
              {kName, ControlKind::Edit, "", 50, 4, 80, 12, plat::kCtlGroup},
              {kLength, ControlKind::Edit, "", 50, 20, 80, 12, 0},
              {kCount, ControlKind::Edit, "", 50, 36, 80, 12, 0},
              {kShow, ControlKind::CheckBox, "Show", 4, 52, 60, 10, 0},
              {kRadio0, ControlKind::RadioButton, "km", 4, 66, 30, 10, plat::kCtlGroup},
              {kRadio1, ControlKind::RadioButton, "kft", 40, 66, 30, 10, 0},
              {kRadio2, ControlKind::RadioButton, "mi", 76, 66, 30, 10, 0},
              {kKind, ControlKind::ComboBox, "", 4, 80, 80, 60, plat::kCtlGroup | plat::kCtlSort},
              {kNotes, ControlKind::Edit, "", 4, 96, 100, 20, plat::kCtlMultiline},
              {plat::IDOK, ControlKind::DefPushButton, "OK", 140, 100, 50, 14, plat::kCtlGroup},
              {plat::IDCANCEL, ControlKind::PushButton, "Cancel", 140, 118, 50, 14, 0},
              {kApply, ControlKind::PushButton, "Apply", 90, 118, 44, 14, 0},
          }};
}

class EntryDialog : public plat::Dialog {
public:
  EntryDialog() : plat::Dialog(Template()) {
    OnCommand(kApply, [this] { ++applied; });
    OnNotify(kKind, plat::CBN_SELCHANGE, [this] { ++kindChanges; });
  }

  bool OnInitDialog() override {
    for (const char* k : {"sor", "Bellcore", "trc"}) {
      int i = ComboAddString(kKind, k);
      ComboSetItemData(kKind, i, static_cast<intptr_t>(k[0]));
    }
    return plat::Dialog::OnInitDialog();
  }

  void DoDataExchange(plat::DataExchange* pDX) override {
    plat::DDX_Text(pDX, kName, name);
    plat::DDV_MaxChars(pDX, name, 5);
    plat::DDX_Text(pDX, kLength, length);
    plat::DDV_MinMaxFloat(pDX, length, 0.0f, 100.0f);
    plat::DDX_Text(pDX, kCount, count);
    plat::DDV_MinMaxInt(pDX, count, 1, 10);
    plat::DDX_Check(pDX, kShow, show);
    plat::DDX_Radio(pDX, kRadio0, unit);
    plat::DDX_CBIndex(pDX, kKind, kind);
    plat::DDX_Text(pDX, kNotes, notes);
  }

  std::string name = "abc";
  float length = 1.0f / 3.0f;
  int count = 4;
  int show = 1;
  int unit = -1;
  int kind = -1;
  std::string notes;
  int applied = 0;
  int kindChanges = 0;
};

TEST(Dialog, LoadsMembersIntoControls) {
  ScriptedDialogs dialogs;
  int initialFocus = 0;
  dialogs.Next().Do([&](plat::Dialog& d) { initialFocus = d.GetFocusId(); }).Cancel();
  EntryDialog dlg;
  dlg.length = 123456789.0f;
  dlg.notes = "one\r\ntwo";
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  const auto& s = dialogs.shown()[0];
  EXPECT_EQ(s.templateId, 321);
  EXPECT_EQ(s.caption, "Entries");
  EXPECT_EQ(s.texts.at(kName), "abc");
  EXPECT_EQ(s.texts.at(kLength), "1.23457e+08");  // six significant digits
  EXPECT_EQ(s.texts.at(kCount), "4");
  EXPECT_EQ(s.texts.at(kNotes), "one\r\ntwo");
  EXPECT_EQ(s.checks.at(kShow), 1);
  // A radio group may start with none checked, and a combo with nothing selected.
  EXPECT_EQ(s.checks.at(kRadio0) + s.checks.at(kRadio1) + s.checks.at(kRadio2), 0);
  EXPECT_EQ(s.selections.at(kKind), -1);
  // The focus starts on the first control that takes it.
  EXPECT_EQ(initialFocus, kName);
}

// The check that dialog texts show in full finds a text its control cuts,
// for each kind of control, and passes the same text given room.
TEST(Dialog, CutOffTextsFindsEveryKindOfCutText) {
  const std::string text = "A text far wider than its control";
  const struct {
    ControlKind kind;
    int height;
  } kinds[] = {{ControlKind::Static, 8}, {ControlKind::CheckBox, 10}, {ControlKind::RadioButton, 10},
               {ControlKind::PushButton, 14}};
  for (const auto& k : kinds) {
    for (const int width : {12, 190}) {
      plat::DialogTemplate tpl{900, "Cuts", 200, 60, {}};
      tpl.controls = {{kShow, k.kind, text, 4, 4, width, k.height, plat::kCtlGroup},
                      {plat::IDOK, ControlKind::DefPushButton, "OK", 140, 40, 50, 14, plat::kCtlGroup}};
      plat::Dialog dlg(tpl);
      ScriptedDialogs dialogs;
      std::vector<std::string> cut;
      dialogs.Next().Do([&](plat::Dialog& d) { cut = CutOffTexts(d); }).Ok();
      dlg.DoModal();
      EXPECT_EQ(cut.empty(), width == 190) << static_cast<int>(k.kind) << " at " << width << ": "
                                             << (cut.empty() ? "" : cut.front());
    }
  }
}

TEST(Dialog, SavesEntriesOnOk) {
  ScriptedDialogs dialogs;
  dialogs.Next()
      .Type(kName, "xy")
      .Type(kLength, " 12.5 ")
      .Type(kCount, "+7")
      .Check(kShow, 0)
      .Click(kRadio2)
      .Choose(kKind, 0)
      .Do([](plat::Dialog& d) { d.SetDlgItemText(kNotes, "a\r\nb"); })
      .Ok();
  EntryDialog dlg;
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(dlg.name, "xy");
  EXPECT_FLOAT_EQ(dlg.length, 12.5f);
  EXPECT_EQ(dlg.count, 7);
  EXPECT_EQ(dlg.show, 0);
  EXPECT_EQ(dlg.unit, 2);
  EXPECT_EQ(dlg.kind, 0);
  EXPECT_EQ(dlg.notes, "a\r\nb");
  EXPECT_EQ(dlg.kindChanges, 1);
}

TEST(Dialog, ComboKeepsItemsSortedWithTheirData) {
  ScriptedDialogs dialogs;
  std::vector<std::string> items;
  std::vector<intptr_t> data;
  dialogs.Next()
      .Do([&](plat::Dialog& d) {
        for (int i = 0; i < d.ComboGetCount(kKind); ++i) {
          items.push_back(d.ComboGetLBText(kKind, i));
          data.push_back(d.ComboGetItemData(kKind, i));
        }
        // Selecting by program is no selection change of the person's.
        d.ComboSetCurSel(kKind, 2);
        EXPECT_EQ(d.ComboSetCurSel(kKind, 3), -1);
        EXPECT_EQ(d.ComboGetItemData(kKind, 7), -1);
      })
      .Ok();
  EntryDialog dlg;
  dlg.kind = 1;
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(items, (std::vector<std::string>{"Bellcore", "sor", "trc"}));
  EXPECT_EQ(data, (std::vector<intptr_t>{'B', 's', 't'}));
  EXPECT_EQ(dialogs.shown()[0].selections.at(kKind), 1);
  EXPECT_EQ(dlg.kind, -1);  // the out-of-range selection left none
  EXPECT_EQ(dlg.kindChanges, 0);
}

struct Refusal {
  int id;
  const char* entry;
  const char* message;
};

class DialogRefuses : public ::testing::TestWithParam<Refusal> {};

// A refused entry shows the framework's message, focuses its control and
// keeps the dialog open; a good entry then ends it.
TEST_P(DialogRefuses, ShowsMessageAndFocusesTheControl) {
  const Refusal& r = GetParam();
  ScriptedMessageBoxes boxes;
  boxes.AcceptOk();
  ScriptedDialogs dialogs;
  dialogs.Next().Type(r.id, r.entry).Ok().Do([](plat::Dialog& d) {
    d.SetDlgItemText(kName, "ok");
    d.SetDlgItemText(kLength, "50");
    d.SetDlgItemText(kCount, "5");
  }).Ok();
  EntryDialog dlg;
  EXPECT_EQ(dlg.DoModal(), plat::IDOK) << r.entry;
  ASSERT_EQ(boxes.seen().size(), 1u) << r.entry;
  EXPECT_EQ(boxes.seen()[0].text, r.message);
  EXPECT_EQ(boxes.seen()[0].caption, "OTDR");
  EXPECT_EQ(boxes.seen()[0].type, plat::MB_OK | plat::MB_ICONEXCLAMATION);
  const auto& focus = dialogs.shown()[0].focusAfterStep;
  ASSERT_GE(focus.size(), 2u);
  EXPECT_EQ(focus[1], r.id) << r.entry;
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, DialogRefuses,
    // Counted as the record holds the text: a Chinese character takes two bytes.
    ::testing::Values(Refusal{kName, "中文字", "Please enter no more than 5 characters."},
                      Refusal{kName, "ab中文", "Please enter no more than 5 characters."},
                      Refusal{kLength, "abc", "Enter a number."}, Refusal{kLength, "", "Enter a number."},
                      Refusal{kLength, "1,5", "Enter a number."}, Refusal{kLength, "nan", "Enter a number."},
                      Refusal{kLength, "inf", "Enter a number."}, Refusal{kLength, "1e999", "Enter a number."},
                      Refusal{kLength, "1e39", "Enter a number."},
                      // A zero must be spelled from a '0'.
                      Refusal{kLength, ".0", "Enter a number."}, Refusal{kLength, "-.0", "Enter a number."},
                      Refusal{kLength, "100.5", "Enter a number between 0 and 100."},
                      Refusal{kLength, "-1e-3", "Enter a number between 0 and 100."},
                      Refusal{kCount, "1.5", "Enter an integer."}, Refusal{kCount, "", "Enter an integer."},
                      Refusal{kCount, "4x", "Enter an integer."}, Refusal{kCount, "99999999999", "Enter an integer."},
                      Refusal{kCount, "11", "Enter an integer between 1 and 10."},
                      Refusal{kCount, "0", "Enter an integer between 1 and 10."}));

TEST(Dialog, AcceptsBoundaryEntries) {
  ScriptedDialogs dialogs;
  dialogs.Next().Type(kName, "中文").Type(kLength, "0.0").Type(kCount, "10").Ok();
  // A zero as the windows show one that rounds to nothing.
  dialogs.Next().Type(kLength, "-0.000").Ok();
  // The edit takes no more than the limit.
  dialogs.Next().Type(kName, "abcdefg").Type(kLength, "100").Type(kCount, " 1 ").Ok();
  EntryDialog dlg;
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(dlg.name, "中文");
  EXPECT_EQ(dlg.length, 0.0f);
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(dlg.length, 0.0f);
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(dlg.name, "abcde");
  EXPECT_EQ(dlg.length, 100.0f);
  EXPECT_EQ(dlg.count, 1);
}

TEST(Dialog, StopsAtTheFirstRefusedEntry) {
  ScriptedMessageBoxes boxes;
  boxes.AcceptOk();
  ScriptedDialogs dialogs;
  dialogs.Next().Type(kLength, "x").Type(kCount, "y").Type(kName, "zz").Ok().Cancel();
  EntryDialog dlg;
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Enter a number."});
  // The entries before the refused one were taken, the ones after not.
  EXPECT_EQ(dlg.name, "zz");
  EXPECT_EQ(dlg.count, 4);
}

TEST(Dialog, RefusedByTheCallerAndShownAgain) {
  // The caller's own check refuses the entry and shows the dialog again
  // with what was entered; the second showing starts from those values.
  ScriptedMessageBoxes boxes;
  boxes.AcceptOk();
  ScriptedDialogs dialogs;
  dialogs.Next().Type(kName, "dup").Type(kCount, "3").Click(kRadio1).Ok();
  dialogs.Next().Type(kName, "new").Enter();
  EntryDialog dlg;
  int shows = 0;
  while (dlg.DoModal() == plat::IDOK) {
    ++shows;
    if (dlg.name != "dup") break;
    plat::MessageBox("The name is taken.");
  }
  EXPECT_EQ(shows, 2);
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[1].texts.at(kName), "dup");
  EXPECT_EQ(dialogs.shown()[1].texts.at(kCount), "3");
  EXPECT_EQ(dialogs.shown()[1].checks.at(kRadio1), 1);
  EXPECT_EQ(dlg.name, "new");
}

TEST(Dialog, KeysAndButtons) {
  ScriptedDialogs dialogs;
  // Enter in an edit is the default button; Enter on another push button
  // is that button.
  dialogs.Next().Type(kName, "e").Do([](plat::Dialog& d) { d.GotoDlgCtrl(kApply); }).Enter().Do([](plat::Dialog& d) {
    d.GotoDlgCtrl(kName);
  }).Enter();
  // Escape cancels and takes nothing.
  dialogs.Next().Type(kName, "zzz").Escape();
  // With Cancel disabled Escape does nothing; a disabled button ignores clicks.
  dialogs.Next()
      .Do([](plat::Dialog& d) {
        d.EnableWindow(plat::IDCANCEL, false);
        d.EnableWindow(plat::IDOK, false);
        EXPECT_FALSE(d.IsWindowEnabled(plat::IDOK));
      })
      .Escape()
      .Ok()
      .Enter()
      .Do([](plat::Dialog& d) { EXPECT_FALSE(d.IsEnded()); })
      .Do([](plat::Dialog& d) { d.EndDialog(7); });
  EntryDialog dlg;
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(dlg.applied, 1);
  EXPECT_EQ(dlg.name, "e");
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  EXPECT_EQ(dlg.name, "e");
  EXPECT_EQ(dlg.DoModal(), 7);
}

TEST(Dialog, RadioButtonsByRange) {
  ScriptedDialogs dialogs;
  dialogs.Next()
      .Do([](plat::Dialog& d) {
        d.CheckRadioButton(kRadio0, kRadio2, kRadio1);
        EXPECT_EQ(d.GetCheckedRadioButton(kRadio0, kRadio2), kRadio1);
        d.CheckRadioButton(kRadio0, kRadio2, 0);
        EXPECT_EQ(d.GetCheckedRadioButton(kRadio0, kRadio2), 0);
        EXPECT_EQ(d.RadioGroup(kRadio0), (std::vector<int>{kRadio0, kRadio1, kRadio2}));
      })
      .Ok();
  EntryDialog dlg;
  dlg.unit = 2;
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(dlg.unit, -1);
}

TEST(Dialog, RunsAsARealModalWindow) {
  // No driver: a real window runs its own loop; Return typed into it ends
  // it through the default button.
  EntryDialog dlg;
  QRect nameGeometry;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (w == nullptr) {
          ADD_FAILURE() << "no modal dialog up";
          dlg.EndDialog(plat::IDCANCEL);
          return;
        }
        nameGeometry = dlg.GetDlgItem(kName)->geometry();
        qobject_cast<QLineEdit*>(dlg.GetDlgItem(kName))->setText("real");
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
      },
      Qt::QueuedConnection);
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(dlg.name, "real");
  EXPECT_EQ(dlg.window(), nullptr);
  // Dialog units: x 50 lies right of x 4 by 46 quarter characters.
  EXPECT_GT(nameGeometry.x(), 46);
  EXPECT_GT(nameGeometry.width(), nameGeometry.height());
}

// A dialog that checks a field when it loses the focus, the way entry
// dialogs with per-field ranges do: the value is remembered on focus-in and
// put back, after a message, when the entry is refused.
class FocusCheckDialog : public plat::Dialog {
public:
  FocusCheckDialog() : plat::Dialog(Template()) {
    for (int id : {kName, kLength, kCount}) {
      OnNotify(id, plat::EN_SETFOCUS, [this, id] {
        log.push_back("set " + std::to_string(id));
        if (id == kLength) accepted = length;
      });
      OnNotify(id, plat::EN_KILLFOCUS, [this, id] {
        log.push_back("kill " + std::to_string(id));
        if (id != kLength) return;
        float v = length;
        if (!GetDlgItemNumber(kLength, v) || v > 10.0f) {
          plat::MessageBox("too long", plat::MB_OK);
          length = accepted;
          SetDlgItemText(kLength, "1");
          GotoDlgCtrl(kLength);
        } else {
          length = v;
        }
      });
    }
  }
  bool OnInitDialog() override { return true; }
  float length = 1.0f;
  float accepted = 0.0f;
  std::vector<std::string> log;
};

TEST(Dialog, FocusNotificationsFollowTheFocus) {
  ScriptedMessageBoxes boxes;
  boxes.AcceptOk();
  ScriptedDialogs dialogs;
  dialogs.Next()
      .Focus(kLength)
      .Type(kLength, "12")
      .Focus(kCount)     // refused: the message, and the focus back on kLength
      .Type(kLength, "7")
      .Focus(kCount)     // accepted
      .Ok();
  FocusCheckDialog dlg;
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"too long"}));
  EXPECT_FLOAT_EQ(dlg.length, 7.0f);
  // The initial focus on the first edit, then every move; the refused move
  // gives kCount no set-focus and kLength no second one.
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"set 1001", "kill 1001", "set 1002", "kill 1002", "kill 1002",
                                               "set 1003", "kill 1003"}));
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].focusAfterStep[2], kLength);
}

TEST(Dialog, RefusalOnLeavingKeepsTheButtonFromRunning) {
  ScriptedMessageBoxes boxes;
  boxes.AcceptOk();
  ScriptedDialogs dialogs;
  // Clicking OK takes the focus from the field first; its refusal keeps
  // the dialog open, and the second OK closes it.
  dialogs.Next().Type(kLength, "50").Ok().Ok();
  FocusCheckDialog dlg;
  EXPECT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_EQ(boxes.texts().size(), 1u);
  EXPECT_FLOAT_EQ(dlg.length, 1.0f);
}

TEST(Dialog, ReadsANumberWithoutChecks) {
  ScriptedDialogs dialogs;
  float f = 5.0f;
  double d = 6.0;
  dialogs.Next()
      .Do([&](plat::Dialog& dlg) {
        dlg.SetDlgItemText(kLength, "-");
        EXPECT_FALSE(dlg.GetDlgItemNumber(kLength, f));
        dlg.SetDlgItemText(kLength, " 2.5 ");
        EXPECT_TRUE(dlg.GetDlgItemNumber(kLength, d));
        dlg.SetDlgItemText(kLength, "1e300");
        EXPECT_FALSE(dlg.GetDlgItemNumber(kLength, f));
      })
      .Cancel();
  FocusCheckDialog dlg;
  dlg.DoModal();
  EXPECT_EQ(f, 5.0f);
  EXPECT_EQ(d, 2.5);
}

TEST(Dialog, MessageOverTheWindowSendsNoSecondCheck) {
  // A real window: the message box takes the activation away and gives it
  // back; only the one focus move inside the dialog counts.
  ScriptedMessageBoxes boxes;
  boxes.AcceptOk();
  FocusCheckDialog dlg;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        auto* w = QApplication::activeModalWidget();
        if (w == nullptr) {
          dlg.EndDialog(plat::IDCANCEL);
          return;
        }
        dlg.GotoDlgCtrl(kLength);
        qobject_cast<QLineEdit*>(dlg.GetDlgItem(kLength))->setText("99");
        dlg.GotoDlgCtrl(kCount);
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(dlg.GetDlgItem(kLength), &out);
        QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(dlg.GetDlgItem(kLength), &in);
        dlg.EndDialog(plat::IDCANCEL);
      },
      Qt::QueuedConnection);
  dlg.DoModal();
  EXPECT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(std::count(dlg.log.begin(), dlg.log.end(), "kill 1002"), 1);
}

}  // namespace
