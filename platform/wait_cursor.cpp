/*
 * Sets Qt's wait override cursor for the object's lifetime, only under a QApplication; Qt's
 * override stack lets scopes nest.
 */
#include "platform/wait_cursor.h"

#include <QApplication>
#include <QCursor>

namespace plat {

WaitCursor::WaitCursor() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  // Remembered so the destructor restores only a cursor that this object pushed.
  set_ = true;
}

WaitCursor::~WaitCursor() {
  if (set_) QApplication::restoreOverrideCursor();
}

}  // namespace plat
