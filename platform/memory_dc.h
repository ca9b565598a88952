#pragma once
// Memory device contexts and bitmaps:
// - Bitmap: a compatible bitmap, an RGB32 image that may be empty;
// - MemoryDc: a Dc that draws into the bitmap selected into it, and draws
//   nothing while none is;
// - Dib16: a 16-bit 5-5-5 bitmap stored bottom-up, as written to BMP files;
// - our own BMP writer for it, and BMP loading.

#include <QImage>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dc.h"

namespace plat {

class Bitmap {
public:
  Bitmap() = default;
  // An RGB32 image of w x h device pixels, black; false (and empty) for
  // an empty or absurd size.
  bool CreateCompatibleBitmap(const Dc& dc, int w, int h);
  bool CreateBitmap(int w, int h);
  // Takes a copy of image converted to RGB32.
  void Attach(const QImage& image);
  void DeleteObject() { image_ = QImage(); }
  bool IsEmpty() const { return image_.isNull(); }
  Size GetSize() const { return {image_.width(), image_.height()}; }
  QImage& image() { return image_; }
  const QImage& image() const { return image_; }

private:
  QImage image_;
};

class MemoryDc : public Dc {
public:
  MemoryDc() = default;
  // Like the platform's compatible-DC call: nothing selected yet, the
  // mapping MM_TEXT whatever reference uses; reference may be null.
  explicit MemoryDc(const Dc* reference);
  ~MemoryDc() override;

  // Draws into bitmap from now on (null: into nothing); returns the bitmap
  // selected before. The bitmap must outlive its selection.
  Bitmap* SelectBitmap(Bitmap* bitmap);
  Bitmap* SelectObject(Bitmap* bitmap) { return SelectBitmap(bitmap); }
  using Dc::SelectObject;
  Bitmap* GetSelectedBitmap() const { return bitmap_; }

  const QImage* SourceImage() const override;

private:
  Bitmap* bitmap_ = nullptr;
  std::unique_ptr<QPainter> ownPainter_;
};

// 16 bits a pixel, 5-5-5 with the top bit clear, rows bottom-up and padded
// to four bytes.
class Dib16 {
public:
  Dib16() = default;
  Dib16(int w, int h);
  int width() const { return w_; }
  int height() const { return h_; }
  int Stride() const { return ((w_ * 2) + 3) & ~3; }
  // The pixel bytes, bottom row first.
  const std::vector<uint8_t>& bits() const { return bits_; }
  uint16_t Pixel(int x, int y) const;  // y counts from the top
  void SetPixel(int x, int y, uint16_t value);
  // From and to 8-bit colours: the lower three bits of each are dropped,
  // and widened back by repeating the high bits.
  static uint16_t Pack(COLORREF c);
  static COLORREF Unpack(uint16_t v);
  // Converts the image (any format) pixel by pixel.
  static Dib16 FromImage(const QImage& image);
  QImage ToImage() const;

private:
  int w_ = 0;
  int h_ = 0;
  std::vector<uint8_t> bits_;
};

// The info header's values a writer may choose.
struct BmpHeaderValues {
  std::optional<uint32_t> sizeImage;  // none: the size of the bits
  int32_t xPelsPerMeter = 3780;       // 96 dots an inch
  int32_t yPelsPerMeter = 3780;
};
// The whole BMP file of dib: BITMAPFILEHEADER, BITMAPINFOHEADER (BI_RGB,
// 16 bits, no palette, the header values given), then the bits.
std::vector<uint8_t> BuildBmp16(const Dib16& dib, const BmpHeaderValues& header = {});
// Writes it to path (UTF-8); false when the file cannot be written.
bool WriteBmp16(const std::string& path, const Dib16& dib);
// Reads a BMP file (or anything Qt reads) as an RGB32 image; null when
// missing or damaged. 16-bit 5-5-5 files widen each channel as Unpack does.
QImage LoadBitmapFile(const std::string& path);

}  // namespace plat
