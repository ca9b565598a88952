#pragma once
// A Dc for tests: it paints nothing and logs every primitive with its
// logical coordinates and the pen, brush, font, colours, background mode
// and raster op in force. Its text metrics are fixed, so that layouts
// built from measured text come out the same on every machine: each
// character is 0.6 of the font height wide (rounded for the whole string),
// and a line is the font height high (13 for height 0).

#include <string>
#include <vector>

#include "platform/dc.h"

namespace plat {

struct DrawCall {
  enum class Op { LineTo, Polyline, Rectangle, Ellipse, FillRect, FillSolidRect, SetPixel, TextOut, BitBlt, StretchBlt };
  Op op = Op::LineTo;
  // LineTo: from, to. Polyline: the points. Rectangle, Ellipse, FillRect,
  // FillSolidRect: left-top, right-bottom. SetPixel and TextOut: the point.
  // BitBlt: destination left-top, size (as a point), source left-top.
  // StretchBlt: destination left-top and size, source left-top and size.
  std::vector<Point> pts;
  std::string text;      // TextOut
  COLORREF color = 0;    // SetPixel, FillSolidRect
  Brush fillBrush;       // FillRect's own brush
  Pen pen;
  Brush brush;
  LogFont font;
  COLORREF textColor = 0;
  COLORREF bkColor = 0;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int mapMode = MM_TEXT;
  Point windowOrg;
  Point viewportOrg;
};

const char* OpName(DrawCall::Op op);

class RecordingDc : public Dc {
public:
  // dpi is what GetDeviceCaps(LOGPIXELSX/Y) answers and what MM_LOENGLISH
  // maps with; printing marks the Dc as a printer's.
  explicit RecordingDc(int dpi = 96, bool printing = false);
  ~RecordingDc() override;

  using Dc::BitBlt;
  using Dc::FillSolidRect;
  using Dc::LineTo;
  using Dc::Rectangle;
  using Dc::StretchBlt;

  void LineTo(int x, int y) override;
  void Polyline(const Point* pts, int count) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void FillRect(const Rect& rect, const Brush& brush) override;
  void FillSolidRect(const Rect& rect, COLORREF color) override;
  COLORREF SetPixel(int x, int y, COLORREF color) override;
  COLORREF GetPixel(int x, int y) const override;
  void TextOut(int x, int y, std::string_view text) override;
  Size GetTextExtent(std::string_view text) const override;
  void BitBlt(int x, int y, int w, int h, const Dc& src, int sx, int sy, uint32_t rop = SRCCOPY) override;
  void StretchBlt(int x, int y, int w, int h, const Dc& src, int sx, int sy, int sw, int sh,
                  uint32_t rop = SRCCOPY) override;
  int GetDeviceCaps(int index) const override;

  const std::vector<DrawCall>& calls() const { return calls_; }
  void Clear() { calls_.clear(); }
  // The calls of one kind, in order.
  std::vector<DrawCall> CallsOf(DrawCall::Op op) const;
  // The texts drawn, in order.
  std::vector<std::string> Texts() const;
  // One line per call, for failure messages and golden comparisons.
  std::string Dump() const;

protected:
  int DpiX() const override { return dpi_; }
  int DpiY() const override { return dpi_; }

private:
  DrawCall Make(DrawCall::Op op) const;

  int dpi_;
  std::vector<DrawCall> calls_;
};

}  // namespace plat
