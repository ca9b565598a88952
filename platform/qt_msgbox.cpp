/*
 * Turns a Windows-style MessageBoxRequest into a plain-text QMessageBox, choosing buttons, default
 * and escape from the type bits. Clicked buttons map back to the ID values. The installed handler
 * shows the box application-modal under the chosen owner and returns that ID.
 */
#include "platform/qt_msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "platform/modal.h"

namespace plat {

namespace {

unsigned IconOf(unsigned type) {
  unsigned icon = type & MB_ICONMASK;
  // An explicit icon wins. Otherwise yes/no types show a question icon and every other type an
  // exclamation.
  if (icon != 0) return icon;
  switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return MB_ICONQUESTION;
    default:
      return MB_ICONEXCLAMATION;
  }
}

QMessageBox::Icon QtIcon(unsigned icon) {
  switch (icon) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      // Any other icon bit pattern shows no icon.
      return QMessageBox::NoIcon;
  }
}

int AnswerOf(QMessageBox::StandardButton b) {
  switch (b) {
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      // Ok, and any button not listed, answers IDOK.
      return IDOK;
  }
}

}  // namespace

std::unique_ptr<QMessageBox> BuildQtMessageBox(const MessageBoxRequest& request, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setWindowTitle(QString::fromStdString(request.caption));
  box->setText(QString::fromStdString(request.text));
  // Plain text, so characters such as '<' in the message are shown as typed rather than read as
  // markup.
  box->setTextFormat(Qt::PlainText);
  box->setIcon(QtIcon(IconOf(request.type)));
  switch (request.type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box->setDefaultButton(QMessageBox::Ok);
      box->setEscapeButton(QMessageBox::Cancel);
      break;
    case MB_YESNOCANCEL:
      box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box->setDefaultButton(QMessageBox::Yes);
      box->setEscapeButton(QMessageBox::Cancel);
      break;
    case MB_YESNO:
      box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box->setDefaultButton(QMessageBox::Yes);
      // A yes/no box has no Cancel, so Escape or closing the box answers No.
      box->setEscapeButton(QMessageBox::No);
      break;
    default:
      box->setStandardButtons(QMessageBox::Ok);
      box->setDefaultButton(QMessageBox::Ok);
      box->setEscapeButton(QMessageBox::Ok);
      break;
  }
  return box;
}

int QtMessageBoxAnswer(const QMessageBox& box) {
  QAbstractButton* clicked = box.clickedButton();
  // Closing without a click counts as the escape button; with neither, the answer is IDCANCEL.
  if (clicked == nullptr) clicked = box.escapeButton();
  if (clicked == nullptr) return IDCANCEL;
  return AnswerOf(box.standardButton(clicked));
}

void InstallQtMessageBoxes(std::function<QWidget*()> parent) {
  SetMessageBoxHandler([parent = std::move(parent)](const MessageBoxRequest& request) {
    QWidget* owner = parent ? parent() : QApplication::activeWindow();
    std::unique_ptr<QMessageBox> box = BuildQtMessageBox(request, owner);
    box->setWindowModality(Qt::ApplicationModal);
    ModalScope modal;
    box->exec();
    return QtMessageBoxAnswer(*box);
  });
}

}  // namespace plat
