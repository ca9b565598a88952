// Bitmap files from outside (the report logo): every depth reads, and a
// file that is not a whole bitmap reads as nothing.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/image.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own directory from mkdtemp. The destructor removes it recursively and passes
// an error_code, so a failed removal does not throw.
class BmpFiles : public ::testing::Test {
protected:
  BmpFiles() {
    char t[] = "/tmp/luma_bmp_XXXXXX";
    dir = ::mkdtemp(t);
  }
  ~BmpFiles() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // A white image with one green pixel in the middle, so every converted depth has more than one
  // colour to store.
  static QImage Sample(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixelColor(w / 2, h / 2, QColor(10, 200, 30));
    return img;
  }
  std::vector<char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Writes only the first n bytes, which lets the tests produce truncated copies of a file.
  void Write(const std::string& path, const std::vector<char>& bytes, size_t n) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(n));
  }
  std::string dir;
};

TEST_F(BmpFiles, ReadsEveryDepthAsRgb32) {
  const struct {
    QImage::Format format;
    const char* name;
  } depths[] = {{QImage::Format_Mono, "1"}, {QImage::Format_Indexed8, "8"}, {QImage::Format_RGB888, "24"},
                {QImage::Format_RGB32, "32"}};
  for (const auto& d : depths) {
    const std::string path = dir + "/logo" + d.name + ".bmp";
    // Width 13 leaves padding at the end of each BMP row, which is rounded up to 4 bytes. At 24
    // bits that is 39 bytes of pixels padded to 40, and at 1 bit it is 2 bytes padded to 4.
    QImage src = Sample(13, 7).convertToFormat(d.format);
    ASSERT_TRUE(src.save(QString::fromStdString(path), "BMP")) << d.name;
    const QImage img = plat::LoadBmpFile(path);
    ASSERT_FALSE(img.isNull()) << d.name;
    // Whatever depth is stored on disk, the loader hands back a 32-bit RGB image.
    EXPECT_EQ(img.format(), QImage::Format_RGB32);
    EXPECT_EQ(img.size(), QSize(13, 7));
  }
}

TEST_F(BmpFiles, OtherFormatsAndMissingFilesReadAsNothing) {
  // PNG data under a .bmp name must still fail, so the loader goes by the content and not the
  // extension. The same holds for plain text, a missing file and a directory.
  ASSERT_TRUE(Sample(5, 5).save(QString::fromStdString(dir + "/png.bmp"), "PNG"));
  Write(dir + "/text.bmp", {'h', 'e', 'l', 'l', 'o'}, 5);
  EXPECT_TRUE(plat::LoadBmpFile(dir + "/png.bmp").isNull());
  EXPECT_TRUE(plat::LoadBmpFile(dir + "/text.bmp").isNull());
  EXPECT_TRUE(plat::LoadBmpFile(dir + "/missing.bmp").isNull());
  EXPECT_TRUE(plat::LoadBmpFile(dir).isNull());
}

TEST_F(BmpFiles, EveryTruncationAndRandomDamageIsSafe) {
  const std::string path = dir + "/whole.bmp";
  ASSERT_TRUE(Sample(9, 4).convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path), "BMP"));
  const std::vector<char> whole = Bytes(path);
  // A BMP needs at least its 14-byte file header and its 40-byte info header, 54 bytes in all,
  // before any pixels.
  ASSERT_GT(whole.size(), 54u);
  const std::string cut = dir + "/cut.bmp";
  // Every prefix shorter than the whole file, including zero bytes, must give a null image.
  for (size_t n = 0; n < whole.size(); ++n) {
    Write(cut, whole, n);
    EXPECT_TRUE(plat::LoadBmpFile(cut).isNull()) << "cut to " << n << " bytes";
  }
  // A fixed seed makes the damaged files the same on every run.
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    std::vector<char> bytes = whole;
    const int flips = 1 + static_cast<int>(rng() % 6);
    // Between one and six randomly chosen bytes are overwritten with random values.
    for (int f = 0; f < flips; ++f) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    Write(cut, bytes, bytes.size());
    (void)plat::LoadBmpFile(cut);  // may or may not read; must not fault
  }
}

}  // namespace
