#include "platform/image.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QString>

#include <cstdlib>
#include <vector>

#include "platform/bytecursor.h"
#include "platform/fileio.h"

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

namespace {

constexpr size_t kMaxBmpBytes = 64u << 20;
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

// True when the header of the BMP image in bytes is consistent and every
// pixel byte it announces is present.
bool BmpHoldsTogether(const std::vector<uint8_t>& bytes) {
  ByteReader r(bytes.data(), bytes.size());
  if (!r.LooksAt("BM", 2)) return false;
  r.Skip(10);
  const uint32_t offBits = r.U32();
  const uint32_t infoSize = r.U32();
  int64_t width = 0, height = 0;
  uint32_t bitCount = 0, compression = kBiRgb, sizeImage = 0;
  if (infoSize == 12) {
    width = r.U16();
    height = r.U16();
    r.U16();  // planes
    bitCount = r.U16();
  } else if (infoSize >= 40) {
    width = r.I32();
    height = r.I32();
    r.U16();  // planes
    bitCount = r.U16();
    compression = r.U32();
    sizeImage = r.U32();
  } else {
    return false;
  }
  if (!r.ok() || width <= 0 || height == 0 || width > 32768 || std::llabs(height) > 32768) return false;
  if (offBits < 14 + infoSize || offBits >= bytes.size()) return false;
  const size_t available = bytes.size() - offBits;
  switch (compression) {
    case kBiRgb:
    case kBiBitfields:
    case kBiAlphaBitfields: {
      if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
      const uint64_t stride = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
      return stride * static_cast<uint64_t>(std::llabs(height)) <= available;
    }
    case kBiRle8:
    case kBiRle4:
      // Run-length data has no size of its own but the header's.
      return sizeImage > 0 && sizeImage <= available && height > 0;
    default:
      return false;
  }
}

}  // namespace

QImage LoadBmpFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (ReadWholeFile(path, kMaxBmpBytes, bytes) != ReadResult::Ok) return QImage();
  if (!BmpHoldsTogether(bytes)) return QImage();
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "bmp");
  reader.setDecideFormatFromContent(false);
  reader.setAllocationLimit(256);
  QImage image;
  if (!reader.read(&image) || image.isNull()) return QImage();
  return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace plat
