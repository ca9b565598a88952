#pragma once
// The clipboard: a picture placed on it replaces what it held.

#include <QImage>

namespace plat {

// Empties the clipboard and places image on it (as CF_BITMAP would).
void SetClipboardImage(const QImage& image);
// The picture on the clipboard, or a null image.
QImage GetClipboardImage();

}  // namespace plat
