// The dialog layer's progress bars, pictures, caption-only windows, system
// menu stand-in and the editable combo's selection rule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>

#include <string>
#include <tuple>
#include <vector>

#include "platform/command_router.h"
#include "platform/dialog.h"
#include "platform/qt_filedialog.h"
#include "support/scripted_dialogs.h"

namespace {

using plat::ControlKind;

// Control ids shared by the template and the tests.
enum : int { kPath = 1002, kBar = 1009, kPort = 1006, kGo = 1003, kPic = 1020 };

plat::DialogTemplate Template() {
  plat::DialogTemplate t{500,
                         "Controls",
                         200,
                         100,
                         {
                             {plat::IDOK, ControlKind::DefPushButton, "Help", 140, 60, 50, 14, plat::kCtlHidden},
                             {plat::IDCANCEL, ControlKind::PushButton, "Exit", 140, 80, 50, 14, 0},
                             {kPath, ControlKind::Edit, "", 4, 4, 100, 12, plat::kCtlReadOnly},
                             {kGo, ControlKind::PushButton, "Go", 110, 4, 30, 14, 0},
                             {kPort, ControlKind::ComboBox, "", 4, 20, 60, 60, plat::kCtlDropDown},
                             {kBar, ControlKind::Progress, "", 4, 40, 100, 10, 0},
                             {kPic, ControlKind::Icon, "", 4, 60, 20, 20, 0},
                         },
                         plat::kDlgNoSysMenu};
  return t;
}

class ControlsDialog : public plat::Dialog {
public:
  ControlsDialog() : plat::Dialog(Template()) {
    OnCommand(kGo, [this] { ++goes; });
    OnCommand(plat::IDOK, [this] { ++helps; });
  }
  bool OnInitDialog() override {
    plat::Dialog::OnInitDialog();
    for (const char* p : {"COM1", "COM2", "COM3", "COM4"}) ComboAddString(kPort, p);
    ComboSetCurSel(kPort, 0);
    AppendSystemMenuSeparator();
    AppendSystemMenu("About...", 16);
    return true;
  }
  void OnSysCommand(unsigned id) override {
    // Records each id before the base class handles it, so the test sees the ids that do nothing
    // as well.
    sysCommands.push_back(id);
    plat::Dialog::OnSysCommand(id);
  }
  int goes = 0;
  int helps = 0;
  std::vector<unsigned> sysCommands;
};

// Sends a press and then a release, as a real keystroke would.
void SendKey(QWidget* w, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}

TEST(DialogControls, ProgressBarClampsItsPositionIntoItsRange) {
  ScriptedDialogs dialogs;
  std::vector<std::tuple<int, int, int>> heard;
  dialogs.Next()
      .Do([&](plat::Dialog& d) {
        // The observer hears every range or position change. The expected trace is 150 clamped to
        // 100, then -3 clamped to 0, then the new wide range, then 1048000, then 100 after the
        // range shrinks.
        d.SetProgressObserver([&](int id, int lo, int hi, int pos) {
          EXPECT_EQ(id, kBar);
          heard.emplace_back(lo, hi, pos);
        });
        auto* bar = qobject_cast<QProgressBar*>(d.GetDlgItem(kBar));
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->isTextVisible());
        EXPECT_EQ(d.ProgressGetRange(kBar), (std::pair<int, int>{0, 100}));
        EXPECT_EQ(d.ProgressGetPos(kBar), 0);
        // The return value is the position before the change, 0 here, not the clamped new
        // position.
        EXPECT_EQ(d.ProgressSetPos(kBar, 150), 0);  // returns the previous position
        EXPECT_EQ(d.ProgressGetPos(kBar), 100);
        d.ProgressSetPos(kBar, -3);
        EXPECT_EQ(d.ProgressGetPos(kBar), 0);
        d.ProgressSetRange32(kBar, 0, 1048576);
        d.ProgressSetPos(kBar, 1048000);
        EXPECT_EQ(bar->value(), 1048000);
        d.ProgressSetRange(kBar, 0, 100);  // a new range clamps the position
        EXPECT_EQ(d.ProgressGetPos(kBar), 100);
        EXPECT_EQ(bar->maximum(), 100);
        d.SetDlgItemImage(kPic, QImage(32, 32, QImage::Format_ARGB32));
      })
      .Escape();
  ControlsDialog dlg;
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  const std::vector<std::tuple<int, int, int>> want{
      {0, 100, 100}, {0, 100, 0}, {0, 1048576, 0}, {0, 1048576, 1048000}, {0, 100, 100}};
  EXPECT_EQ(heard, want);
}

TEST(DialogControls, TypedComboTextLeavesNoSelectionAndEnterGoesToTheDialog) {
  ScriptedDialogs dialogs;
  dialogs.Next()
      .Do([](plat::Dialog& d) {
        auto* cb = qobject_cast<QComboBox*>(d.GetDlgItem(kPort));
        ASSERT_NE(cb, nullptr);
        EXPECT_EQ(d.ComboGetCurSel(kPort), 0);
        d.GotoDlgCtrl(kPort);
        QLineEdit* le = cb->lineEdit();
        le->selectAll();
        // Keys are sent one by one with text only. The line edit keeps "com2" as typed, and the
        // selection drops to -1.
        for (QChar c : QStringLiteral("com2")) SendKey(le, 0, QString(c));
        EXPECT_EQ(le->text(), QStringLiteral("com2"));  // nothing completed
        EXPECT_EQ(d.ComboGetCurSel(kPort), -1);
        // Return goes to the hidden default button, whose handler counts a help. The same happens
        // from the read-only edit, which makes helps reach 2.
        SendKey(le, Qt::Key_Return);  // the hidden default button, no item picked
        EXPECT_EQ(d.ComboGetCurSel(kPort), -1);
        EXPECT_NE(cb->currentIndex(), 1);
        // Return in a read-only edit is the default button too.
        d.GotoDlgCtrl(kPath);
        SendKey(d.GetDlgItem(kPath), Qt::Key_Return);
        // A choice from the list selects again.
        d.ChooseComboItem(kPort, 2);
        EXPECT_EQ(d.ComboGetCurSel(kPort), 2);
        d.TypeText(kPort, "xyz");
        EXPECT_EQ(d.ComboGetCurSel(kPort), -1);
        // An index set by the program selects an item again after the typed text cleared the
        // selection.
        d.ComboSetCurSel(kPort, 3);
        EXPECT_EQ(d.ComboGetCurSel(kPort), 3);
        // Enter with the focus on a push button runs that button.
        d.GotoDlgCtrl(kGo);
        // The focus is on Go, so Enter runs Go once and not the default button.
        d.PressEnter();
      })
      .Escape();
  ControlsDialog dlg;
  // The IDOK handler only counts, so the dialog stays open until the Escape step ends it with
  // IDCANCEL.
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  EXPECT_EQ(dlg.helps, 2);
  EXPECT_EQ(dlg.goes, 1);
}

TEST(DialogControls, CaptionOnlyWindowWithASystemMenuStandIn) {
  ScriptedDialogs dialogs;
  std::vector<plat::PopupMenuItem> shownItems;
  // This handler stands in for the popup menu. It keeps the items it was shown and returns 16, so
  // the test acts as if "About..." had been chosen.
  plat::PopupMenuHandler previous = plat::SetPopupMenuHandler([&](const plat::PopupMenuRequest& req) {
    shownItems = req.items;
    return 16;
  });
  dialogs.Next()
      .Do([](plat::Dialog& d) {
        const Qt::WindowFlags f = d.window()->windowFlags();
        EXPECT_TRUE(f & Qt::WindowTitleHint);
        EXPECT_FALSE(f & Qt::WindowSystemMenuHint);
        EXPECT_FALSE(f & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
        // Showing the menu delivers the chosen 16 to OnSysCommand, which puts it first in
        // sysCommands.
        d.ShowSystemMenu(10, 10);
        d.OnSysCommand(0x20);  // nothing
        EXPECT_FALSE(d.IsEnded());
        // SC_CLOSE ends the dialog the same way the Exit button does, with IDCANCEL.
        d.OnSysCommand(plat::SC_CLOSE);  // Exit
      });
  ControlsDialog dlg;
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  // The previous handler is restored so later tests see the normal popup behaviour.
  plat::SetPopupMenuHandler(previous);
  ASSERT_EQ(shownItems.size(), 2u);
  EXPECT_TRUE(shownItems[0].separator);
  EXPECT_EQ(shownItems[1].text, "About...");
  EXPECT_EQ(dlg.sysCommands, (std::vector<unsigned>{16, 0x20, plat::SC_CLOSE}));
}

TEST(DialogControls, OpenChooserCanAcceptNamesThatDoNotExist) {
  plat::FileDialogRequest req;
  req.open = true;
  // By default an open request only accepts a file that exists. Clearing mustExist lets the
  // chooser accept any name.
  EXPECT_EQ(plat::BuildQtFileDialog(req, nullptr)->fileMode(), QFileDialog::ExistingFile);
  req.mustExist = false;
  EXPECT_EQ(plat::BuildQtFileDialog(req, nullptr)->fileMode(), QFileDialog::AnyFile);
}

}  // namespace
