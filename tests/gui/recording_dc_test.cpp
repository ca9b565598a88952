/*
 * Tests RecordingDc, a Dc that keeps one DrawCall per drawing primitive together with the pen,
 * brush, raster op, font, colours and map mode in force at that moment. MoveTo and the Select/Set
 * calls change only that state and are not logged. It also checks what each selector returns, the
 * fixed text metrics, and printer-style mapping from logical to device units.
 */
#include "platform/recording_dc.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using plat::DrawCall;
using plat::Point;
using plat::RGB;

// Drawing code sees only a Dc.
void DrawSample(plat::Dc& dc) {
  // Six primitives follow: LineTo, Polyline, Rectangle, TextOut, FillSolidRect and SetPixel;
  // everything else only sets state.
  dc.SelectPen({plat::PS_DOT, 2, RGB(100, 100, 100)});
  dc.SelectBrush(plat::Brush::Hatch(plat::HS_CROSS, RGB(0, 0, 255)));
  dc.SetROP2(plat::R2_NOTXORPEN);
  dc.MoveTo(1, 2);
  dc.LineTo(30, 40);
  dc.SetROP2(plat::R2_COPYPEN);
  const Point pts[] = {{0, 0}, {5, 6}, {7, 8}};
  dc.Polyline(pts, 3);
  dc.Rectangle(10, 20, 30, 40);
  plat::LogFont lf;
  lf.height = -20;
  dc.SelectFont(lf);
  dc.SetTextColor(RGB(255, 0, 0));
  dc.SetBkMode(plat::TRANSPARENT);
  dc.TextOut(3, 4, "A 1.00000 km");
  dc.FillSolidRect(0, 0, 4, 5, RGB(0, 64, 128));
  dc.SetPixel(9, 9, RGB(0, 155, 78));
}

TEST(RecordingDc, LogsEachPrimitiveWithTheStateInForce) {
  plat::RecordingDc dc;
  DrawSample(dc);
  const std::vector<DrawCall>& c = dc.calls();
  // Dump renders the log for the failure message.
  ASSERT_EQ(c.size(), 6u) << dc.Dump();

  EXPECT_EQ(c[0].op, DrawCall::Op::LineTo);
  // A LineTo records both ends: the current position set by MoveTo, then the target.
  EXPECT_EQ(c[0].pts, (std::vector<Point>{{1, 2}, {30, 40}}));
  EXPECT_EQ(c[0].rop2, plat::R2_NOTXORPEN);
  EXPECT_EQ(c[0].pen, (plat::Pen{plat::PS_DOT, 2, RGB(100, 100, 100)}));
  EXPECT_EQ(dc.GetCurrentPosition(), (Point{30, 40}));

  EXPECT_EQ(c[1].op, DrawCall::Op::Polyline);
  EXPECT_EQ(c[1].pts.size(), 3u);
  // The raster op was set back to R2_COPYPEN between LineTo and Polyline, so each call keeps its
  // own value.
  EXPECT_EQ(c[1].rop2, plat::R2_COPYPEN);

  EXPECT_EQ(c[2].op, DrawCall::Op::Rectangle);
  EXPECT_EQ(c[2].brush, plat::Brush::Hatch(plat::HS_CROSS, RGB(0, 0, 255)));

  EXPECT_EQ(c[3].op, DrawCall::Op::TextOut);
  EXPECT_EQ(c[3].text, "A 1.00000 km");
  EXPECT_EQ(c[3].pts, (std::vector<Point>{{3, 4}}));
  EXPECT_EQ(c[3].font.height, -20);
  EXPECT_EQ(c[3].textColor, RGB(255, 0, 0));
  EXPECT_EQ(c[3].bkMode, plat::TRANSPARENT);

  // The fill changes the background colour, as the platform's does.
  EXPECT_EQ(c[4].op, DrawCall::Op::FillSolidRect);
  EXPECT_EQ(c[4].pts, (std::vector<Point>{{0, 0}, {4, 5}}));
  EXPECT_EQ(c[4].color, RGB(0, 64, 128));
  EXPECT_EQ(dc.GetBkColor(), RGB(0, 64, 128));

  EXPECT_EQ(c[5].op, DrawCall::Op::SetPixel);
  EXPECT_EQ(c[5].color, RGB(0, 155, 78));
  EXPECT_EQ(dc.Texts(), std::vector<std::string>{"A 1.00000 km"});
  EXPECT_EQ(dc.CallsOf(DrawCall::Op::TextOut).size(), 1u);
}

TEST(RecordingDc, SelectsHandBackWhatWasSelected) {
  plat::RecordingDc dc;
  const plat::Pen red{plat::PS_SOLID, 1, RGB(255, 0, 0)};
  const plat::Pen old = dc.SelectObject(red);
  // The defaults are a default Pen, a default Brush (not the null one), black text, OPAQUE and
  // R2_COPYPEN.
  EXPECT_EQ(old, plat::Pen{});
  EXPECT_EQ(dc.SelectObject(old), red);
  EXPECT_EQ(dc.SelectObject(plat::Brush::Null()), plat::Brush{});
  EXPECT_EQ(dc.SetTextColor(RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(dc.SetBkMode(plat::TRANSPARENT), plat::OPAQUE);
  EXPECT_EQ(dc.SetROP2(plat::R2_NOT), plat::R2_COPYPEN);
}

TEST(RecordingDc, TextMetricsAreFixedAndLogical) {
  struct Case {
    int height;
    const char* text;
    plat::Size extent;
  };
  // Height 0 behaves as 13; a negative height counts by its magnitude; width is 0.6 × height per
  // character, so -20 with "abc" gives 0.6 × 20 × 3 = 36.
  const Case cases[] = {
      {0, "", {0, 13}},
      {0, "abc", {23, 13}},        // 0.6 x 13 x 3 = 23.4
      {-20, "abc", {36, 20}},
      {20, "12345", {60, 20}},
      {-10, "\xE5\xBD\x93\xE5\x89\x8D", {12, 10}},  // two characters, six bytes
  };
  for (const Case& c : cases) {
    plat::RecordingDc dc;
    plat::LogFont lf;
    lf.height = c.height;
    dc.SelectFont(lf);
    EXPECT_EQ(dc.GetTextExtent(c.text), c.extent) << c.height << " " << c.text;
    // The same numbers on a printer page in 0.01-inch units.
    plat::RecordingDc page(600, true);
    page.SetMapMode(plat::MM_LOENGLISH);
    page.SelectFont(lf);
    EXPECT_EQ(page.GetTextExtent(c.text), c.extent);
    EXPECT_TRUE(page.IsPrinting());
    EXPECT_EQ(page.GetDeviceCaps(plat::LOGPIXELSX), 600);
  }
}

TEST(RecordingDc, MapsLikeAPrinterPage) {
  plat::RecordingDc page(600, true);
  page.SetMapMode(plat::MM_LOENGLISH);
  // At 600 dpi one unit is 6 dots, so 779 → 4674, and y = -1136 → 6816, since the y axis points up
  // in logical units and down on the device.
  EXPECT_EQ(page.LPtoDP(Point{779, -1136}), (Point{4674, 6816}));
  EXPECT_EQ(page.DPtoLP(Point{4674, 6816}), (Point{779, -1136}));
  page.TextOut(100, -200, "x");
  EXPECT_EQ(page.calls().back().mapMode, plat::MM_LOENGLISH);
  // The call keeps the map mode and the logical coordinates as passed, not device ones.
  EXPECT_EQ(page.calls().back().pts.front(), (Point{100, -200}));
}

}  // namespace
