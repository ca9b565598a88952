#include "platform/dc.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QWidget>

namespace {

using plat::RGB;

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

QImage White(int w = 40, int h = 30) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(kWhite);
  return img;
}

// The bounding box of the pixels that are not white.
QRect Inked(const QImage& img) {
  QRect r;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      if (img.pixel(x, y) != kWhite) r = r.united(QRect(x, y, 1, 1));
    }
  }
  return r;
}

TEST(Dc, FontsByPixelHeight) {
  EXPECT_EQ(plat::QtFont(plat::DefaultGuiFont()).pixelSize(), 13);
  plat::LogFont lf;
  lf.height = -20;  // character height
  EXPECT_EQ(plat::QtFont(lf).pixelSize(), 20);
  lf.height = 20;  // cell height
  EXPECT_LE(QFontMetrics(plat::QtFont(lf)).height(), 20);
  lf.weight = plat::FW_BOLD;
  EXPECT_EQ(plat::QtFont(lf).weight(), QFont::Bold);
}

TEST(Dc, TextSitsAtItsTopLeftAndMeasuresItsCell) {
  QImage img = White(120, 40);
  {
    plat::Dc dc(&img);
    const plat::Size ext = dc.GetTextExtent("OTDR 12");
    EXPECT_EQ(ext.cy, QFontMetrics(plat::QtFont(plat::DefaultGuiFont())).height());
    EXPECT_GT(ext.cx, dc.GetTextExtent("OTD").cx);
    EXPECT_EQ(dc.GetTextExtent("").cx, 0);

    dc.SetBkColor(RGB(255, 0, 0));
    dc.TextOut(10, 5, "OTDR 12");
    // Opaque: the cell is filled from the top-left corner, exactly.
    EXPECT_EQ(Inked(img), QRect(10, 5, ext.cx, ext.cy));
    EXPECT_EQ(img.pixel(10, 5), 0xFFFF0000);
  }
  QImage clear = White(120, 40);
  {
    plat::Dc dc(&clear);
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 255));
    dc.TextOut(10, 5, "OTDR 12");
    const QRect ink = Inked(clear);
    EXPECT_TRUE(QRect(10, 5, 120, 40).contains(ink)) << ink.x() << "," << ink.y();
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_NE(clear.pixel(10, 5), 0xFFFF0000);
  }
}

TEST(Dc, ShapesLeaveOutTheirRightAndBottomEdges) {
  QImage img = White();
  plat::Dc dc(&img);
  dc.SelectBrush(plat::Brush::Solid(RGB(0, 0, 255)));
  dc.Rectangle(2, 3, 12, 10);
  EXPECT_EQ(img.pixel(2, 3), kBlack);
  EXPECT_EQ(img.pixel(11, 9), kBlack);
  EXPECT_EQ(img.pixel(6, 6), 0xFF0000FF);
  EXPECT_EQ(img.pixel(12, 9), kWhite);
  EXPECT_EQ(img.pixel(11, 10), kWhite);

  dc.FillRect({20, 20, 25, 23}, plat::Brush::Solid(RGB(0, 255, 0)));
  EXPECT_EQ(img.pixel(24, 22), 0xFF00FF00);
  EXPECT_EQ(img.pixel(25, 22), kWhite);
  EXPECT_EQ(img.pixel(24, 23), kWhite);

  dc.MoveTo(0, 15);
  dc.LineTo(10, 15);
  EXPECT_EQ(img.pixel(9, 15), kBlack);
  EXPECT_EQ(img.pixel(10, 15), kWhite);
  EXPECT_EQ(dc.GetCurrentPosition(), (plat::Point{10, 15}));
}

TEST(Dc, InvertingLinesUndoThemselves) {
  QImage img = White();
  plat::Dc dc(&img);
  dc.FillRect({0, 0, 40, 10}, plat::Brush::Solid(RGB(0, 0, 0)));
  const QImage before = img.copy();
  dc.SetROP2(plat::R2_NOT);
  dc.SelectPen({plat::PS_SOLID, 1, RGB(255, 0, 0)});  // the colour plays no part
  auto polyline = [&] {
    dc.MoveTo(5, 2);
    dc.LineTo(30, 20);
    dc.LineTo(5, 25);
    dc.Rectangle(32, 1, 39, 8);
  };
  polyline();
  EXPECT_EQ(img.pixel(5, 2), kWhite);    // black under it became white
  EXPECT_EQ(img.pixel(30, 20), kBlack);  // white under it became black, once
  EXPECT_EQ(img.pixel(38, 7), kWhite);
  EXPECT_EQ(img.pixel(35, 4), kWhite);
  polyline();
  EXPECT_EQ(img, before);
}

TEST(Dc, DiagonalHatchRunsUpwardLeftToRight) {
  QImage img = White(16, 16);
  plat::Dc dc(&img);
  dc.SetBkMode(plat::TRANSPARENT);
  dc.FillRect({0, 0, 16, 16}, plat::Brush::Hatch(plat::HS_BDIAGONAL, RGB(255, 0, 0)));
  int red = 0;
  for (int y = 1; y < 16; ++y) {
    for (int x = 0; x < 15; ++x) {
      if (img.pixel(x, y) != 0xFFFF0000) continue;
      ++red;
      EXPECT_EQ(img.pixel(x + 1, y - 1), 0xFFFF0000) << x << "," << y;  // '/'
    }
  }
  EXPECT_GT(red, 10);
  EXPECT_LT(red, 100);  // gaps stay as they were

  QImage opaque = White(16, 16);
  plat::Dc dc2(&opaque);
  dc2.SetBkColor(RGB(0, 255, 0));
  dc2.FillRect({0, 0, 16, 16}, plat::Brush::Hatch(plat::HS_BDIAGONAL, RGB(255, 0, 0)));
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) EXPECT_NE(opaque.pixel(x, y), kWhite);
  }
}

TEST(Dc, BitBltCopiesABlock) {
  QImage src(4, 4, QImage::Format_RGB32);
  src.fill(0xFF112233);
  src.setPixel(1, 1, 0xFFAA0000);
  QImage img = White();
  plat::Dc dc(&img);
  dc.BitBlt(5, 6, 2, 2, src, 1, 1);
  EXPECT_EQ(img.pixel(5, 6), 0xFFAA0000);
  EXPECT_EQ(img.pixel(6, 7), 0xFF112233);
  EXPECT_EQ(img.pixel(7, 8), kWhite);
  EXPECT_EQ(Inked(img), QRect(5, 6, 2, 2));
}

class PaintedWidget : public QWidget {
protected:
  void paintEvent(QPaintEvent*) override {
    plat::Dc dc(this);
    dc.FillRect({0, 0, width(), height()}, plat::Brush::Solid(RGB(0, 128, 0)));
    dc.Rectangle(2, 2, 8, 8);
  }
};

TEST(Dc, PaintsOnAWidget) {
  PaintedWidget w;
  w.resize(20, 12);
  const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixel(15, 10), 0xFF008000);
  EXPECT_EQ(shot.pixel(2, 2), kBlack);
  EXPECT_EQ(shot.pixel(5, 5), kWhite);
}

}  // namespace
