/*
 * Checks that LoadImageFile goes by a file's bytes, not its name: a real BMP and a PNG that is
 * also named .bmp both load as the same 7×5 picture. A missing, junk or empty file, or an empty
 * name, gives a null image. Each test works in its own mkdtemp folder, which is removed with
 * everything in it afterwards.
 */
#include "platform/image.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class ImageFiles : public ::testing::Test {
protected:
  ImageFiles() {
    char t[] = "/tmp/luma_img_XXXXXX";
    dir = ::mkdtemp(t);
  }
  ~ImageFiles() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static QImage Sample() {
    QImage img(7, 5, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixelColor(3, 2, QColor(10, 200, 30));
    return img;
  }
  std::string dir;
};

TEST_F(ImageFiles, ReadsBmpAndGoesByContentNotName) {
  ASSERT_TRUE(Sample().save(QString::fromStdString(dir + "/RyxSplash.bmp"), "BMP"));
  // PNG bytes under a .bmp name, so a loader that chose its format by the extension would fail
  // here.
  ASSERT_TRUE(Sample().save(QString::fromStdString(dir + "/logo.bmp"), "PNG"));
  for (const char* name : {"/RyxSplash.bmp", "/logo.bmp"}) {
    QImage img = plat::LoadImageFile(dir + name);
    ASSERT_FALSE(img.isNull()) << name;
    EXPECT_EQ(img.size(), QSize(7, 5));
    EXPECT_EQ(img.pixelColor(3, 2), QColor(10, 200, 30));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white));
  }
}

TEST_F(ImageFiles, MissingOrDamagedFilesGiveANullImage) {
  std::ofstream(dir + "/junk.bmp") << "BM this is no bitmap";
  std::ofstream(dir + "/empty.bmp");
  for (const char* name : {"/none.bmp", "/junk.bmp", "/empty.bmp", ""}) {
    EXPECT_TRUE(plat::LoadImageFile(dir + name).isNull()) << name;
  }
}

}  // namespace
