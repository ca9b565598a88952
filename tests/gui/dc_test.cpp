/*
 * Checks plat::Dc, a drawing context over a QImage or a widget, by drawing on white RGB32 images
 * and reading pixels back. The tests cover fonts chosen by pixel height, text cells, shapes and
 * lines that leave out their right and bottom edges, inverting and not-xor raster modes, hatched
 * brushes, block copies, stretching with mirroring, and the MM_LOENGLISH mapping. Inked gives the
 * bounding box of every pixel that is not white, so one comparison tells whether anything was
 * drawn outside the expected area. MemoryDc and Bitmap serve as the source for StretchBlt and
 * BitBlt.
 */
#include "platform/dc.h"
#include "platform/memory_dc.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QWidget>

namespace {

using plat::RGB;

// Both constants carry full alpha, which is how QImage::pixel reports an RGB32 pixel.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;

QImage White(int w = 40, int h = 30) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(kWhite);
  return img;
}

// The bounding box of the pixels that are not white.
QRect Inked(const QImage& img) {
  // A default QRect is empty, and uniting it with a pixel yields that pixel, so an empty result
  // means nothing was drawn.
  QRect r;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      if (img.pixel(x, y) != kWhite) r = r.united(QRect(x, y, 1, 1));
    }
  }
  return r;
}

TEST(Dc, FontsByPixelHeight) {
  // The default GUI font is 11 pixels tall in Liberation Sans.
  EXPECT_EQ(plat::QtFont(plat::DefaultGuiFont()).pixelSize(), 11);
  EXPECT_EQ(QFontInfo(plat::QtFont(plat::DefaultGuiFont())).family(), "Liberation Sans");
  plat::LogFont lf;
  // A negative height becomes the pixel size directly. A positive height is the whole cell, so the
  // font's line height must fit within 20 pixels.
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
    // The extent's height is the font's line height, and an empty string measures zero wide.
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
    // In transparent mode only glyph pixels change, so the corner pixel is not red and all the ink
    // stays right of and below the origin.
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
  // The outline uses the default black pen and the interior the blue brush. The shape covers x 2
  // to 11 and y 3 to 9, so (12, 9) and (11, 10) stay white.
  dc.Rectangle(2, 3, 12, 10);
  EXPECT_EQ(img.pixel(2, 3), kBlack);
  EXPECT_EQ(img.pixel(11, 9), kBlack);
  EXPECT_EQ(img.pixel(6, 6), 0xFF0000FF);
  EXPECT_EQ(img.pixel(12, 9), kWhite);
  EXPECT_EQ(img.pixel(11, 10), kWhite);

  // {20, 20, 25, 23} fills x 20 to 24 and y 20 to 22.
  dc.FillRect({20, 20, 25, 23}, plat::Brush::Solid(RGB(0, 255, 0)));
  EXPECT_EQ(img.pixel(24, 22), 0xFF00FF00);
  EXPECT_EQ(img.pixel(25, 22), kWhite);
  EXPECT_EQ(img.pixel(24, 23), kWhite);

  dc.MoveTo(0, 15);
  // LineTo leaves out its end pixel, so x 10 stays white, and the current position moves to the
  // end point.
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
  // R2_NOT inverts whatever lies beneath, so drawing the same figure twice restores it.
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
  // (30, 20) is where two segments meet. The first LineTo leaves it out and the second starts on
  // it, so it is inverted once and not twice.
  EXPECT_EQ(img.pixel(30, 20), kBlack);  // white under it became black, once
  EXPECT_EQ(img.pixel(38, 7), kWhite);
  // (35, 4) lies inside the rectangle and turned white too, so the rectangle's fill is inverted as
  // well as its border.
  EXPECT_EQ(img.pixel(35, 4), kWhite);
  polyline();
  EXPECT_EQ(img, before);
}

TEST(Dc, DiagonalHatchRunsUpwardLeftToRight) {
  QImage img = White(16, 16);
  plat::Dc dc(&img);
  dc.SetBkMode(plat::TRANSPARENT);
  // HS_BDIAGONAL draws '/' lines. The loop skips row 0 and column 15 so every red pixel has an
  // up-right neighbour to check.
  dc.FillRect({0, 0, 16, 16}, plat::Brush::Hatch(plat::HS_BDIAGONAL, RGB(255, 0, 0)));
  int red = 0;
  for (int y = 1; y < 16; ++y) {
    for (int x = 0; x < 15; ++x) {
      if (img.pixel(x, y) != 0xFFFF0000) continue;
      ++red;
      EXPECT_EQ(img.pixel(x + 1, y - 1), 0xFFFF0000) << x << "," << y;  // '/'
    }
  }
  // Between 10 and 100 red pixels out of 256 means a pattern with gaps, not a solid fill.
  EXPECT_GT(red, 10);
  EXPECT_LT(red, 100);  // gaps stay as they were

  QImage opaque = White(16, 16);
  plat::Dc dc2(&opaque);
  // In opaque mode the gaps take the background colour, so no white pixel remains.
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
  // Copies the 2 x 2 block at source (1, 1) to (5, 6). The red source pixel (1, 1) lands at (5,
  // 6), and source (2, 2) lands at (6, 7).
  dc.BitBlt(5, 6, 2, 2, src, 1, 1);
  EXPECT_EQ(img.pixel(5, 6), 0xFFAA0000);
  EXPECT_EQ(img.pixel(6, 7), 0xFF112233);
  EXPECT_EQ(img.pixel(7, 8), kWhite);
  EXPECT_EQ(Inked(img), QRect(5, 6, 2, 2));
}

class PaintedWidget : public QWidget {
protected:
  void paintEvent(QPaintEvent*) override {
    // The Dc paints on the widget. grab() runs this paint event, so the test sees its output.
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
  // The interior of the rectangle at (2, 2)-(8, 8) is white, which is the default brush, over the
  // green fill.
  EXPECT_EQ(shot.pixel(5, 5), kWhite);
}

// A logical inch is 100 units under MM_LOENGLISH; an image has 96 dots an
// inch, so 100 units are 96 pixels and y runs up.
TEST(Dc, LoEnglishMapsThroughBothOrigins) {
  QImage img = White(200, 200);
  plat::Dc dc(&img);
  // An image reports 96 dots per inch.
  EXPECT_EQ(dc.GetDeviceCaps(plat::LOGPIXELSY), 96);
  EXPECT_FALSE(dc.IsPrinting());
  // SetMapMode returns the mode it replaces, and MM_TEXT is where a new Dc starts.
  EXPECT_EQ(dc.SetMapMode(plat::MM_LOENGLISH), plat::MM_TEXT);
  dc.SetViewportOrg(10, 150);
  struct Case {
    plat::Point window, logical, device;
  };
  // The device point is the viewport origin plus (logical - window origin) * 96 / 100, with y
  // negated. For (100, 100) that gives 10 + 96 = 106 and 150 - 96 = 54. For (50, -25) it gives 10
  // + 48 = 58 and 150 + 24 = 174.
  const Case cases[] = {
      {{0, 0}, {0, 0}, {10, 150}},
      {{0, 0}, {100, 100}, {106, 54}},
      {{0, 0}, {50, -25}, {58, 174}},    // 48 px right, 24 px down
      {{50, -50}, {50, -50}, {10, 150}},  // the window origin sits on the viewport origin
      {{50, -50}, {150, 50}, {106, 54}},
  };
  for (const Case& c : cases) {
    dc.SetWindowOrg(c.window.x, c.window.y);
    EXPECT_EQ(dc.LPtoDP(c.logical), c.device) << c.logical.x << "," << c.logical.y;
    // DPtoLP turns each device point back into the same logical point.
    EXPECT_EQ(dc.DPtoLP(c.device), c.logical);
  }
  dc.SetWindowOrg(0, 0);
  // A rectangle from y 0 down to y -50 covers device rows 150 to 197.
  dc.FillRect({0, 0, 50, -50}, plat::Brush::Solid(RGB(0, 0, 255)));
  // 50 units across are 48 pixels starting at device x 10, which matches the 48 rows.
  EXPECT_EQ(Inked(img), QRect(10, 150, 48, 48));
}

TEST(Dc, LoEnglishTextStandsUprightBelowItsPointAndMeasuresInLogicalUnits) {
  QImage img = White(300, 200);
  plat::Dc dc(&img);
  dc.SetMapMode(plat::MM_LOENGLISH);
  dc.SetViewportOrg(0, 200);
  plat::LogFont lf;
  // 40 units * 96 / 100 = 38.4, which rounds to a 38-pixel font.
  lf.height = -40;  // 0.4 inch: 38 pixels
  dc.SelectFont(lf);
  dc.SetBkColor(RGB(0, 255, 0));
  dc.TextOut(20, 150, "T");

  plat::LogFont px = lf;
  px.height = -38;
  const QFontMetrics fm(plat::QtFont(px), &img);
  const plat::Size ext = dc.GetTextExtent("TT");
  // Extents are converted back to logical units, rounding to nearest by adding 48, half of 96. A
  // 38-pixel height gives (3800 + 48) / 96 = 40 units.
  EXPECT_EQ(ext.cx, (fm.horizontalAdvance("TT") * 100 + 48) / 96);
  EXPECT_EQ(ext.cy, (fm.height() * 100 + 48) / 96);

  // (20, 150) is device (19, 200 - 144 = 56): the cell hangs below it.
  EXPECT_EQ(Inked(img).top(), 56);
  EXPECT_EQ(Inked(img).bottom(), 56 + fm.height() - 1);
  EXPECT_EQ(img.pixel(19, 56), 0xFF00FF00);
  // The far end of the cell is x 19 + advance - 1, and it still has the green background.
  EXPECT_EQ(img.pixel(18 + fm.horizontalAdvance("T"), 56), 0xFF00FF00);
  // Upright: the bar of the T is its widest row and lies at the top.
  QRect ink;
  auto rowInk = [&](int y) {
    int n = 0;
    // Ink is any pixel whose green channel is under 128. The green background and white both read
    // 255, so only glyph pixels count.
    for (int x = 0; x < img.width(); ++x) n += qGreen(img.pixel(x, y)) < 128;
    return n;
  };
  for (int y = 0; y < img.height(); ++y) {
    if (rowInk(y) > 0) ink = ink.united(QRect(0, y, 1, 1));
  }
  ASSERT_FALSE(ink.isEmpty());
  // The row just under the top must hold more than twice the ink of the row just above the bottom.
  // A T drawn upside down would fail this.
  EXPECT_GT(rowInk(ink.top() + 1), 2 * rowInk(ink.bottom() - 1));
}

TEST(Dc, NotXorFeedbackDrawnTwiceRestoresThePicture) {
  QImage img = White(60, 40);
  plat::Dc dc(&img);
  dc.FillRect({0, 0, 30, 40}, plat::Brush::Solid(RGB(0, 0, 0)));
  dc.FillRect({30, 20, 60, 40}, plat::Brush::Solid(RGB(12, 200, 99)));
  const QImage before = img.copy();
  // R2_NOTXORPEN yields NOT(pen XOR destination): red on white, its inverse cyan on black. A
  // second pass gives NOT(pen XOR NOT(pen XOR d)), which is d again.
  dc.SetROP2(plat::R2_NOTXORPEN);
  dc.SelectPen({plat::PS_SOLID, 1, RGB(255, 0, 0)});
  // The null brush leaves the rectangle's interior alone, so only its outline takes part.
  dc.SelectBrush(plat::Brush::Null());
  auto feedback = [&] {
    const plat::Point pts[] = {{2, 2}, {55, 30}, {40, 2}};
    dc.Polyline(pts, 3);
    dc.Rectangle(5, 5, 50, 35);
    dc.MoveTo(0, 38);
    dc.LineTo(59, 38);
  };
  feedback();
  EXPECT_EQ(img.pixel(45, 5), 0xFFFF0000);   // on white, the pen colour
  EXPECT_EQ(img.pixel(5, 20), 0xFF00FFFF);   // on black, its inverse
  // (40, 2) is the polyline's last point and lies outside the rectangle's rows 5 to 34, so nothing
  // touches it.
  EXPECT_EQ(img.pixel(40, 2), kWhite);  // the polyline's last point is left out
  EXPECT_EQ(img.pixel(41, 3), 0xFFFF0000);
  feedback();
  EXPECT_EQ(img, before);
}

TEST(Dc, PrimitivesAndPixels) {
  QImage img = White(40, 40);
  plat::Dc dc(&img);
  dc.SetPixel(3, 4, RGB(1, 2, 3));
  // RGB(1, 2, 3) is stored as 0xFF010203 and reads back as the same value.
  EXPECT_EQ(img.pixel(3, 4), 0xFF010203);
  EXPECT_EQ(dc.GetPixel(3, 4), RGB(1, 2, 3));
  dc.FillSolidRect(10, 10, 5, 5, RGB(0, 255, 0));
  // FillSolidRect sets the background colour as it fills, and the colour stays set afterwards.
  EXPECT_EQ(dc.GetBkColor(), RGB(0, 255, 0));
  // The copy starts at (8, 8), so the 5 x 5 square at (10, 10) shows at (2, 2).
  EXPECT_EQ(Inked(img.copy(8, 8, 10, 10)), QRect(2, 2, 5, 5));
  // A solid 3-unit pen.
  dc.SelectPen({plat::PS_SOLID, 3, RGB(0, 0, 0)});
  dc.MoveTo(20, 30);
  dc.LineTo(35, 30);
  // A 3-wide pen is centred on its line and covers rows 29 to 31.
  EXPECT_EQ(img.pixel(25, 29), kBlack);
  EXPECT_EQ(img.pixel(25, 31), kBlack);
  EXPECT_EQ(img.pixel(25, 32), kWhite);
  // A 2-unit polyline is two pixels across each segment and leaves out its
  // last point.
  QImage wide = White(40, 40);
  plat::Dc dcw(&wide);
  dcw.SelectPen({plat::PS_SOLID, 2, RGB(0, 0, 255)});
  const plat::Point pts[] = {{5, 5}, {30, 5}, {30, 30}};
  dcw.Polyline(pts, 3);
  const QRgb blue = 0xFF0000FF;
  // A 2-wide pen covers its line and the pixel row below it, or the column to its right: rows 5
  // and 6 for the first segment, columns 30 and 31 for the second.
  EXPECT_EQ(wide.pixel(10, 4), kWhite);
  EXPECT_EQ(wide.pixel(10, 5), blue);
  EXPECT_EQ(wide.pixel(10, 6), blue);
  EXPECT_EQ(wide.pixel(10, 7), kWhite);
  EXPECT_EQ(wide.pixel(29, 20), kWhite);
  EXPECT_EQ(wide.pixel(30, 20), blue);
  EXPECT_EQ(wide.pixel(31, 20), blue);
  EXPECT_EQ(wide.pixel(32, 20), kWhite);
  EXPECT_EQ(wide.pixel(30, 29), blue);
  EXPECT_EQ(wide.pixel(30, 30), kWhite);
  // An ellipse fills its middle and stays inside its box.
  QImage oval = White(40, 40);
  plat::Dc dc2(&oval);
  dc2.SelectBrush(plat::Brush::Solid(RGB(255, 0, 0)));
  dc2.Ellipse(5, 10, 25, 30);
  EXPECT_EQ(oval.pixel(15, 20), 0xFFFF0000);
  // Everything drawn stays within x 5 to 24 and y 10 to 29, and the rounded corner leaves (5, 10)
  // white.
  EXPECT_TRUE(QRect(5, 10, 20, 20).contains(Inked(oval)));
  EXPECT_EQ(oval.pixel(5, 10), kWhite);
}

// Four coloured pixels in a 2 x 2 bitmap.
QImage Quad() {
  QImage q(2, 2, QImage::Format_RGB32);
  q.setPixel(0, 0, 0xFFFF0000);
  q.setPixel(1, 0, 0xFF00FF00);
  q.setPixel(0, 1, 0xFF0000FF);
  q.setPixel(1, 1, 0xFF000000);
  return q;
}

TEST(Dc, StretchBltScalesMirrorsAndHonoursBothMappings) {
  plat::Bitmap bmp;
  bmp.Attach(Quad());
  plat::MemoryDc src(nullptr);
  src.SelectBitmap(&bmp);

  QImage img = White(60, 60);
  plat::Dc dc(&img);
  // Each source pixel becomes a 10 x 10 block. (14, 14) is still red, and (15, 5) is the first
  // green pixel.
  dc.StretchBlt(5, 5, 20, 20, src, 0, 0, 2, 2);
  EXPECT_EQ(img.pixel(5, 5), 0xFFFF0000);
  EXPECT_EQ(img.pixel(14, 14), 0xFFFF0000);
  EXPECT_EQ(img.pixel(15, 5), 0xFF00FF00);
  EXPECT_EQ(img.pixel(5, 15), 0xFF0000FF);
  EXPECT_EQ(img.pixel(24, 24), kBlack);
  EXPECT_EQ(Inked(img), QRect(5, 5, 20, 20));

  // A negative height turns the picture upside down.
  QImage flip = White(60, 60);
  plat::Dc dcf(&flip);
  // A negative height fills rows 19 up to 0, so the top row gets the source's bottom row, which is
  // blue.
  dcf.StretchBlt(0, 20, 20, -20, src, 0, 0, 2, 2);
  EXPECT_EQ(flip.pixel(0, 0), 0xFF0000FF);
  EXPECT_EQ(flip.pixel(0, 19), 0xFFFF0000);

  // Under MM_LOENGLISH a negative height keeps it upright, since y runs up.
  QImage up = White(120, 120);
  plat::Dc dcu(&up);
  dcu.SetMapMode(plat::MM_LOENGLISH);
  // Under MM_LOENGLISH a height of -100 runs downward on the device. 100 units are 96 pixels,
  // which gives a 96 x 96 result.
  dcu.StretchBlt(0, 0, 100, -100, src, 0, 0, 2, 2);
  EXPECT_EQ(up.pixel(0, 0), 0xFFFF0000);
  EXPECT_EQ(up.pixel(95, 95), kBlack);
  EXPECT_EQ(Inked(up), QRect(0, 0, 96, 96));

  // BitBlt from a source scrolled by its viewport origin.
  QImage img2 = White(10, 10);
  plat::Dc dc2(&img2);
  // The source's viewport origin moves by one column. Logical (0, 0) then reads source pixel (1,
  // 0), which is green, and the pixel below it is black.
  src.SetViewportOrg(1, 0);
  dc2.BitBlt(0, 0, 1, 2, src, 0, 0);
  EXPECT_EQ(img2.pixel(0, 0), 0xFF00FF00);
  EXPECT_EQ(img2.pixel(0, 1), kBlack);
  EXPECT_EQ(Inked(img2), QRect(0, 0, 1, 2));
}

}  // namespace
