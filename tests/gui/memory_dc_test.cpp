/*
 * Tests drawing through a memory Dc into whichever Bitmap is selected, copying within one bitmap,
 * Dib16's 16-bit packing and its bottom-up BMP file, and the built-in resource images. The BMP
 * test builds the bytes with BuildBmp16 and reads header fields back through U32 and U16. It then
 * writes the file, reloads it and compares it with the source picture.
 */
#include "platform/memory_dc.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

#include "platform/resource_image.h"

namespace {

using plat::RGB;

// Reads little-endian fields of the BMP bytes. The top byte is widened before the shift by 24 so
// it cannot land in an int's sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

TEST(MemoryDc, DrawsIntoTheSelectedBitmapOnly) {
  plat::MemoryDc dc(nullptr);
  // Nothing selected: drawing goes nowhere and does no harm.
  dc.FillSolidRect(0, 0, 10, 10, RGB(255, 0, 0));
  EXPECT_EQ(dc.SourceImage(), nullptr);

  plat::Bitmap empty;
  // A zero width is refused and leaves the bitmap empty.
  EXPECT_FALSE(empty.CreateCompatibleBitmap(dc, 0, 10));
  EXPECT_TRUE(empty.IsEmpty());

  plat::Bitmap a, b;
  ASSERT_TRUE(a.CreateCompatibleBitmap(dc, 8, 6));
  ASSERT_TRUE(b.CreateCompatibleBitmap(dc, 8, 6));
  EXPECT_EQ(a.GetSize(), (plat::Size{8, 6}));
  EXPECT_EQ(a.image().format(), QImage::Format_RGB32);
  // SelectObject answers the bitmap selected before: nullptr on the first call, and a on the
  // switch to b.
  EXPECT_EQ(dc.SelectObject(&a), nullptr);
  dc.SelectPen({plat::PS_SOLID, 1, RGB(0, 0, 255)});
  dc.FillSolidRect(0, 0, 8, 6, RGB(255, 255, 255));
  dc.MoveTo(0, 2);
  dc.LineTo(8, 2);
  EXPECT_EQ(dc.SelectObject(&b), &a);
  // The selected pen outlives the change of bitmap.
  dc.MoveTo(0, 4);
  dc.LineTo(8, 4);
  EXPECT_EQ(dc.SelectObject(static_cast<plat::Bitmap*>(nullptr)), &b);
  // 0xFF0000FF is opaque blue: the line at y 2 went into a, and the one at y 4 went only into b.
  EXPECT_EQ(a.image().pixel(3, 2), 0xFF0000FF);
  EXPECT_EQ(a.image().pixel(3, 4), 0xFFFFFFFF);
  EXPECT_EQ(b.image().pixel(3, 4), 0xFF0000FF);
  EXPECT_EQ(b.image().pixel(3, 2), 0xFF000000);  // a new bitmap is black
}

TEST(MemoryDc, CopiesWithinItsOwnBitmap) {
  plat::Bitmap bmp;
  ASSERT_TRUE(bmp.CreateBitmap(10, 4));
  plat::MemoryDc dc(nullptr);
  dc.SelectBitmap(&bmp);
  dc.FillSolidRect(0, 0, 2, 2, RGB(255, 0, 0));
  // Copies 4×2 from (0,0) to (1,1) over the red 2×2 square. (1,1) takes red from (0,0), (2,2)
  // takes red from (1,1), and (3,1) takes black from (2,0). This holds only if the source is read
  // before it is overwritten.
  dc.BitBlt(1, 1, 4, 2, dc, 0, 0);  // overlapping source and destination
  dc.SelectBitmap(nullptr);
  EXPECT_EQ(bmp.image().pixel(1, 1), 0xFFFF0000);
  EXPECT_EQ(bmp.image().pixel(2, 2), 0xFFFF0000);
  EXPECT_EQ(bmp.image().pixel(3, 1), 0xFF000000);
}

TEST(Dib16, PacksFiveBitsAChannel) {
  struct Case {
    plat::COLORREF in;
    uint16_t packed;
    plat::COLORREF out;
  };
  const Case cases[] = {
      {RGB(0, 0, 0), 0x0000, RGB(0, 0, 0)},
      {RGB(255, 255, 255), 0x7FFF, RGB(255, 255, 255)},
      {RGB(255, 0, 0), 0x7C00, RGB(255, 0, 0)},
      {RGB(0, 255, 0), 0x03E0, RGB(0, 255, 0)},
      {RGB(0, 0, 255), 0x001F, RGB(0, 0, 255)},
      {RGB(0, 155, 78), (19 << 5) | 9, RGB(0, 156, 74)},
      {RGB(7, 7, 7), 0x0000, RGB(0, 0, 0)},
  };
  // Each channel keeps its top five bits: red in bits 10 to 14, green 5 to 9, blue 0 to 4.
  // Unpacking repeats the top bits into the low ones, so 155 packs to 19 and unpacks to 152 + 4 =
  // 156, and 78 packs to 9 and unpacks to 72 + 2 = 74. 31 unpacks to 255, and 7 drops to 0.
  for (const Case& c : cases) {
    EXPECT_EQ(plat::Dib16::Pack(c.in), c.packed) << std::hex << c.in;
    EXPECT_EQ(plat::Dib16::Unpack(c.packed), c.out) << std::hex << c.in;
  }
}

TEST(Dib16, WritesABottomUpBmpThatReadsBack) {
  QImage img(3, 2, QImage::Format_RGB32);
  img.setPixel(0, 0, 0xFFFF0000);
  img.setPixel(1, 0, 0xFF00FF00);
  img.setPixel(2, 0, 0xFF0000FF);
  img.setPixel(0, 1, 0xFFFFFFFF);
  img.setPixel(1, 1, 0xFF000000);
  img.setPixel(2, 1, 0xFFFFFF00);
  const plat::Dib16 dib = plat::Dib16::FromImage(img);
  ASSERT_EQ(dib.Stride(), 8);  // 6 bytes padded to 4

  const std::vector<uint8_t> b = plat::BuildBmp16(dib);
  // A 14-byte file header and a 40-byte info header make 54, followed by two rows of 8 bytes.
  ASSERT_EQ(b.size(), 54u + 16u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(U32(b, 2), 70u);  // file size
  EXPECT_EQ(U32(b, 6), 0u);   // reserved
  EXPECT_EQ(U32(b, 10), 54u);  // bits offset
  EXPECT_EQ(U32(b, 14), 40u);  // info header size
  EXPECT_EQ(U32(b, 18), 3u);
  EXPECT_EQ(U32(b, 22), 2u);  // positive: bottom-up
  EXPECT_EQ(U16(b, 26), 1u);
  EXPECT_EQ(U16(b, 28), 16u);
  EXPECT_EQ(U32(b, 30), 0u);  // BI_RGB
  EXPECT_EQ(U32(b, 34), 16u);
  // Horizontal resolution in pixels per metre, about 96 per inch.
  EXPECT_EQ(U32(b, 38), 3780u);
  EXPECT_EQ(U32(b, 46), 0u);  // no palette
  // The first row stored is the bottom one: white, black, yellow; then padding.
  EXPECT_EQ(U16(b, 54), 0x7FFF);
  EXPECT_EQ(U16(b, 56), 0x0000);
  // Yellow is full red 0x7C00 plus full green 0x03E0.
  EXPECT_EQ(U16(b, 58), 0x7FE0);
  EXPECT_EQ(U16(b, 60), 0x0000);
  EXPECT_EQ(U16(b, 62), 0x7C00);  // then the top row, red first

  QTemporaryDir dir;
  const std::string path = dir.filePath("graph.bmp").toStdString();
  ASSERT_TRUE(plat::WriteBmp16(path, dib));
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(onDisk, b);
  const QImage back = plat::LoadBitmapFile(path);
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.format(), QImage::Format_RGB32);
  // Every colour here is 0 or 255 in each channel, which five bits carry exactly, so the round
  // trip loses nothing.
  EXPECT_EQ(back, img);
  EXPECT_EQ(dib.ToImage(), img);

  EXPECT_FALSE(plat::WriteBmp16(dir.filePath("no/such/dir.bmp").toStdString(), dib));
  // A read-only picture is left as it was (for root too: it has no write bit).
  const std::string locked = dir.filePath("locked.bmp").toStdString();
  std::ofstream(locked, std::ios::binary) << "old";
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  EXPECT_FALSE(plat::WriteBmp16(locked, dib));
  EXPECT_EQ(std::filesystem::file_size(locked), 3u);
  EXPECT_TRUE(plat::LoadBitmapFile(dir.filePath("missing.bmp").toStdString()).isNull());
  // A file cut short in its bits is refused, not read past its end.
  {
    std::ofstream cut(dir.filePath("cut.bmp").toStdString(), std::ios::binary);
    // Only 60 bytes: the 54-byte header and 6 of the 16 bytes of pixels.
    cut.write(reinterpret_cast<const char*>(b.data()), 60);
  }
  EXPECT_TRUE(plat::LoadBitmapFile(dir.filePath("cut.bmp").toStdString()).isNull());
}

TEST(ResourceImage, EveryIdHasItsSizeAndSomeInk) {
  struct Case {
    int id, w, h;
  };
  const Case cases[] = {{177, 12, 16}, {178, 12, 16}, {179, 12, 16}, {181, 12, 16},
                        {229, 10, 13}, {230, 10, 13}, {240, 18, 20}};
  std::vector<QImage> seen;
  for (const Case& c : cases) {
    const QImage img = plat::ResourceImage(c.id);
    ASSERT_FALSE(img.isNull()) << c.id;
    EXPECT_EQ(img.size(), QSize(c.w, c.h)) << c.id;
    int ink = 0;
    for (int y = 0; y < img.height(); ++y) {
      // Counts pixels other than opaque white.
      for (int x = 0; x < img.width(); ++x) ink += img.pixel(x, y) != 0xFFFFFFFF;
    }
    EXPECT_GT(ink, 5) << c.id;
    // No two ids may give the same picture.
    for (const QImage& other : seen) EXPECT_NE(img, other) << c.id;
    seen.push_back(img);
  }
  // The report marks are monochrome: blitted, they take the text and
  // background colours.
  for (int id : {229, 230}) {
    EXPECT_EQ(plat::ResourceImage(id).format(), QImage::Format_Mono);
    QImage img(10, 13, QImage::Format_RGB32);
    plat::Dc dc(&img);
    dc.SetTextColor(RGB(255, 0, 0));
    dc.SetBkColor(RGB(0, 0, 255));
    // Set and clear bits each take one of the two colours, so every pixel must come out red or
    // blue.
    dc.BitBlt(0, 0, 10, 13, plat::ResourceImage(id), 0, 0);
    for (int y = 0; y < img.height(); ++y) {
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        EXPECT_TRUE(p == 0xFFFF0000 || p == 0xFF0000FF) << id << " " << x << "," << y;
      }
    }
  }
  // Id 180 lies among the listed ids but has no picture.
  EXPECT_TRUE(plat::ResourceImage(180).isNull());
}

}  // namespace
