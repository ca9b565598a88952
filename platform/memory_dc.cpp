/*
 * Provides RGB32 bitmaps that a MemoryDc draws into, a 16-bit 5-5-5 bottom-up pixel buffer with
 * QImage conversions, and a BMP writer and loader for that format. SelectBitmap opens a QPainter,
 * owned by the MemoryDc, on the selected bitmap's image and hands it to the Dc base. That painter
 * is ended before another bitmap is selected or the MemoryDc dies. Dib16 keeps little-endian pixel
 * words in rows padded to four bytes. BuildBmp16 writes those bytes unchanged after the two
 * headers, and ReadBmp16 undoes the layout, widening channels exactly as Unpack does.
 */
#include "platform/memory_dc.h"

#include <QPainter>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/fileio.h"
#include "platform/image.h"

namespace plat {

namespace {

// Larger bitmaps than this are refused rather than allocated.
constexpr long long kMaxPixels = 1LL << 28;

// Low 16 bits of v, least significant byte first, the byte order of BMP headers.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

bool Bitmap::CreateBitmap(int w, int h) {
  image_ = QImage();
  // The image was cleared first, so a refused size leaves the bitmap empty; the long long product
  // keeps a huge w times h from overflowing int before the limit test.
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxPixels) return false;
  image_ = QImage(w, h, QImage::Format_RGB32);
  if (image_.isNull()) return false;
  // Opaque black: alpha 0xFF, colour bits zero.
  image_.fill(0xFF000000u);
  return true;
}

bool Bitmap::CreateCompatibleBitmap(const Dc&, int w, int h) { return CreateBitmap(w, h); }

void Bitmap::Attach(const QImage& image) { image_ = image.convertToFormat(QImage::Format_RGB32); }

MemoryDc::MemoryDc(const Dc*) {}

MemoryDc::~MemoryDc() {
  // The base's painter pointer is dropped before the owned painter ends, so the base never points
  // at an ended painter.
  SetPainter(nullptr);
  if (ownPainter_) ownPainter_->end();
}

Bitmap* MemoryDc::SelectBitmap(Bitmap* bitmap) {
  Bitmap* before = bitmap_;
  SetPainter(nullptr);
  if (ownPainter_) {
    ownPainter_->end();
    ownPainter_.reset();
  }
  bitmap_ = bitmap;
  // An absent or empty bitmap gets no painter, so the Dc draws nothing until a non-empty one is
  // selected.
  if (bitmap_ && !bitmap_->IsEmpty()) {
    ownPainter_ = std::make_unique<QPainter>(&bitmap_->image());
    SetPainter(ownPainter_.get());
  }
  return before;
}

const QImage* MemoryDc::SourceImage() const {
  return bitmap_ && !bitmap_->IsEmpty() ? &bitmap_->image() : nullptr;
}

Dib16::Dib16(int w, int h) {
  // A refused size leaves the default 0 x 0 Dib16 with no bits.
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxPixels) return;
  w_ = w;
  h_ = h;
  // Zero-filled, so every pixel and padding byte starts at 0; a width of 3 gives a stride of 8 (6
  // bytes plus 2 padding).
  bits_.assign(static_cast<size_t>(Stride()) * static_cast<size_t>(h), 0);
}

uint16_t Dib16::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
  // Rows are stored bottom-up: with h_ 3, y 0 reads storage row 2; each pixel is two bytes, low
  // byte first.
  const size_t at = static_cast<size_t>(h_ - 1 - y) * static_cast<size_t>(Stride()) + static_cast<size_t>(x) * 2;
  return static_cast<uint16_t>(bits_[at] | (bits_[at + 1] << 8));
}

void Dib16::SetPixel(int x, int y, uint16_t value) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  const size_t at = static_cast<size_t>(h_ - 1 - y) * static_cast<size_t>(Stride()) + static_cast<size_t>(x) * 2;
  bits_[at] = static_cast<uint8_t>(value & 0xFF);
  // Masking with 0x7F keeps the top bit clear whatever value holds.
  bits_[at + 1] = static_cast<uint8_t>((value >> 8) & 0x7F);
}

uint16_t Dib16::Pack(COLORREF c) {
  // Keeps the top five bits of each channel (255 becomes 31), red at bit 10, green at 5, blue at
  // 0.
  return static_cast<uint16_t>(((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3));
}

COLORREF Dib16::Unpack(uint16_t v) {
  // Copies the high bits into the low three: 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132.
  auto widen = [](int five) { return (five << 3) | (five >> 2); };
  return RGB(widen((v >> 10) & 0x1F), widen((v >> 5) & 0x1F), widen(v & 0x1F));
}

Dib16 Dib16::FromImage(const QImage& image) {
  if (image.isNull()) return {};
  const QImage src = image.convertToFormat(QImage::Format_RGB32);
  // An oversized image yields an empty Dib16, whose zero size skips both loops.
  Dib16 dib(src.width(), src.height());
  for (int y = 0; y < dib.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (int x = 0; x < dib.width(); ++x)
      dib.SetPixel(x, y, Pack(RGB(qRed(line[x]), qGreen(line[x]), qBlue(line[x]))));
  }
  return dib;
}

QImage Dib16::ToImage() const {
  if (w_ <= 0 || h_ <= 0) return {};
  QImage img(w_, h_, QImage::Format_RGB32);
  for (int y = 0; y < h_; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w_; ++x) {
      const COLORREF c = Unpack(Pixel(x, y));
      line[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    }
  }
  return img;
}

std::vector<uint8_t> BuildBmp16(const Dib16& dib, const BmpHeaderValues& header) {
  // 14 bytes of file header plus 40 of info header; the bits follow at once, as no palette is
  // written.
  constexpr uint32_t kHeaders = 14 + 40;
  const auto imageSize = static_cast<uint32_t>(dib.bits().size());
  std::vector<uint8_t> out;
  out.reserve(kHeaders + imageSize);
  // File header.
  out.push_back('B');
  out.push_back('M');
  Put32(out, kHeaders + imageSize);
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, kHeaders);
  // Info header: a positive height stores the rows bottom-up.
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(dib.width()));
  Put32(out, static_cast<uint32_t>(dib.height()));
  Put16(out, 1);   // planes
  Put16(out, 16);  // bits a pixel
  Put32(out, 0);   // BI_RGB: 5-5-5
  // Defaults to the appended byte count, padding included, unless the caller names another.
  Put32(out, header.sizeImage.value_or(imageSize));
  Put32(out, static_cast<uint32_t>(header.xPelsPerMeter));
  Put32(out, static_cast<uint32_t>(header.yPelsPerMeter));
  Put32(out, 0);
  Put32(out, 0);
  out.insert(out.end(), dib.bits().begin(), dib.bits().end());
  return out;
}

bool WriteBmp16(const std::string& path, const Dib16& dib) {
  // Through the one whole-file writer: a read-only file is left alone and a
  // failed write never leaves half a picture.
  const std::vector<uint8_t> bytes = BuildBmp16(dib);
  return WriteWholeFile(path, bytes.data(), bytes.size());
}

namespace {

// ReadBmp16's 54-byte minimum covers every offset it reads through here, the highest being 30.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A 16-bit 5-5-5 BMP read by us, so that full channels come back as 255
// (a reader that only shifts gives 248). Nothing when the file is not one;
// a null image when it is one but damaged.
std::optional<QImage> ReadBmp16(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::vector<uint8_t> b;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && b.size() < (size_t{1} << 30)) b.insert(b.end(), buf, buf + n);
  std::fclose(f);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  const uint32_t offset = Get32(b, 10), infoSize = Get32(b, 14);
  const auto w = static_cast<int32_t>(Get32(b, 18)), h = static_cast<int32_t>(Get32(b, 22));
  const int bpp = b[28] | (b[29] << 8);
  // Only BI_RGB 16-bit files with at least a 40-byte info header are handled here; anything else
  // falls through to the general loader.
  if (infoSize < 40 || bpp != 16 || Get32(b, 30) != 0) return std::nullopt;
  // From here the file counts as ours but damaged, giving a null image rather than nothing;
  // INT32_MIN is refused because negating it overflows.
  if (w <= 0 || h == 0 || h == INT32_MIN) return QImage();
  const int rows = h < 0 ? -h : h;
  if (static_cast<long long>(w) * rows > kMaxPixels) return QImage();
  const size_t stride = ((static_cast<size_t>(w) * 2) + 3) & ~size_t{3};
  // Dividing rather than multiplying keeps the test free of overflow: the bytes after offset must
  // hold every row.
  if (offset > b.size() || (b.size() - offset) / stride < static_cast<size_t>(rows)) return QImage();
  QImage img(w, rows, QImage::Format_RGB32);
  for (int y = 0; y < rows; ++y) {
    // A positive height stores rows bottom-up, so image row 0 comes from the last stored row.
    const size_t row = h > 0 ? static_cast<size_t>(rows - 1 - y) : static_cast<size_t>(y);
    const uint8_t* src = b.data() + offset + row * stride;
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const COLORREF c = Dib16::Unpack(static_cast<uint16_t>(src[2 * x] | (src[2 * x + 1] << 8)));
      line[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    }
  }
  return img;
}

}  // namespace

QImage LoadBitmapFile(const std::string& path) {
  // A damaged file this reader recognises stays null and is not retried by the general loader.
  if (std::optional<QImage> own = ReadBmp16(path)) return *own;
  const QImage img = LoadImageFile(path);
  return img.isNull() ? img : img.convertToFormat(QImage::Format_RGB32);
}

}  // namespace plat
