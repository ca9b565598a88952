/*
 * Places images on, and reads them from, the application's clipboard; with no clipboard these
 * calls do nothing or return a null image.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace plat {

void SetClipboardImage(const QImage& image) {
  QClipboard* cb = QGuiApplication::clipboard();
  if (!cb) return;
  cb->clear();
  cb->setImage(image);
}

QImage GetClipboardImage() {
  const QClipboard* cb = QGuiApplication::clipboard();
  return cb ? cb->image() : QImage();
}

}  // namespace plat
