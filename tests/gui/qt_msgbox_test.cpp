/*
 * Tests how a message-box type word, a button set OR'd with an optional icon, maps to a
 * QMessageBox's buttons, icon, default and Escape buttons. It also checks that text is never read
 * as markup, and that the installed handler shows a modal box and returns the ID of the button
 * pressed.
 */
#include "platform/qt_msgbox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>

#include <memory>

namespace {

// One row of the mapping: the type word and the buttons, icon, default button and Escape button it
// must yield.
struct BoxCase {
  unsigned type;
  QMessageBox::StandardButtons buttons;
  QMessageBox::Icon icon;
  QMessageBox::StandardButton def;
  QMessageBox::StandardButton escape;
};

class QtMessageBoxMapping : public ::testing::TestWithParam<BoxCase> {};

TEST_P(QtMessageBoxMapping, ButtonsIconAndKeys) {
  const BoxCase& c = GetParam();
  std::unique_ptr<QMessageBox> box = plat::BuildQtMessageBox({"Save changes to a.sor?", "OTDR", c.type}, nullptr);
  EXPECT_EQ(box->windowTitle(), "OTDR");
  EXPECT_EQ(box->text(), "Save changes to a.sor?");
  EXPECT_EQ(box->standardButtons(), c.buttons) << std::hex << c.type;
  EXPECT_EQ(box->icon(), c.icon) << std::hex << c.type;
  EXPECT_EQ(box->standardButton(box->defaultButton()), c.def);
  // Across the cases, the default is the first button, and Escape goes to Cancel when present,
  // else No, else Ok.
  EXPECT_EQ(box->standardButton(box->escapeButton()), c.escape);
}

using QMB = QMessageBox;
INSTANTIATE_TEST_SUITE_P(
    MessageBox, QtMessageBoxMapping,
    ::testing::Values(
        // Without an icon of its own a box gets the system's default one.
        BoxCase{plat::MB_OK, QMB::Ok, QMB::Warning, QMB::Ok, QMB::Ok},
        BoxCase{plat::MB_OKCANCEL, QMB::Ok | QMB::Cancel, QMB::Warning, QMB::Ok, QMB::Cancel},
        BoxCase{plat::MB_YESNO, QMB::Yes | QMB::No, QMB::Question, QMB::Yes, QMB::No},
        BoxCase{plat::MB_YESNOCANCEL, QMB::Yes | QMB::No | QMB::Cancel, QMB::Question, QMB::Yes, QMB::Cancel},
        BoxCase{plat::MB_OK | plat::MB_ICONINFORMATION, QMB::Ok, QMB::Information, QMB::Ok, QMB::Ok},
        BoxCase{plat::MB_YESNO | plat::MB_ICONEXCLAMATION, QMB::Yes | QMB::No, QMB::Warning, QMB::Yes, QMB::No},
        BoxCase{plat::MB_OK | plat::MB_ICONSTOP, QMB::Ok, QMB::Critical, QMB::Ok, QMB::Ok},
        BoxCase{plat::MB_OKCANCEL | plat::MB_ICONQUESTION, QMB::Ok | QMB::Cancel, QMB::Question, QMB::Ok,
                QMB::Cancel}));

TEST(QtMessageBox, TextStaysPlain) {
  // The tags and the ampersand must be shown literally, which PlainText guarantees.
  std::unique_ptr<QMessageBox> box = plat::BuildQtMessageBox({"<b>a</b> & b", "OTDR", plat::MB_OK}, nullptr);
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
}

TEST(QtMessageBox, InstalledHandlerShowsAModalBoxAndReturnsTheClick) {
  // Clears and saves the current handler, so InstallQtMessageBoxes installs onto an empty slot; it
  // is restored at the end.
  plat::MessageBoxHandler previous = plat::SetMessageBoxHandler({});
  plat::InstallQtMessageBoxes();
  QString title;
  auto clickNo = [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      ADD_FAILURE() << "no modal box up";
      return;
    }
    title = box->windowTitle();
    box->button(QMessageBox::No)->click();
  };
  // The queued call only runs once MessageBox's modal loop spins, so a box is up by then.
  QMetaObject::invokeMethod(qApp, clickNo, Qt::QueuedConnection);
  EXPECT_EQ(plat::MessageBox("Replace?", plat::MB_YESNOCANCEL), plat::IDNO);
  // With no caption passed, the box is titled "OTDR".
  EXPECT_EQ(title, "OTDR");

  // Closed without a button: the Escape button's answer.
  QMetaObject::invokeMethod(
      qApp, [] { QApplication::activeModalWidget()->close(); }, Qt::QueuedConnection);
  // Closing without a button gives Cancel, the Escape button of MB_OKCANCEL; the third argument
  // "Upload" is the caption.
  EXPECT_EQ(plat::MessageBox("Done", plat::MB_OKCANCEL, "Upload"), plat::IDCANCEL);
  plat::SetMessageBoxHandler(std::move(previous));
}

}  // namespace
