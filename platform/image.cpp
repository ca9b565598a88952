#include "platform/image.h"

#include <QImageReader>
#include <QString>

namespace plat {

QImage LoadImageFile(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  reader.setDecideFormatFromContent(true);
  // A picture the size of a splash screen or a logo; a header claiming far
  // more is damaged or hostile.
  reader.setAllocationLimit(256);
  QImage image;
  if (!reader.read(&image)) return QImage();
  return image;
}

}  // namespace plat
