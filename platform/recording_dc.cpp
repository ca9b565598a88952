/*
 * Implements a Dc that logs each drawing primitive as a DrawCall instead of painting. Make
 * snapshots the pen, brush, font, colours, modes and origins in force at each call. Callers read
 * the log back through calls, CallsOf, Texts or Dump, and Clear empties it. Text extents and
 * device caps come from the font height and the constructor's dpi alone, so results do not depend
 * on installed fonts.
 */
#include "platform/recording_dc.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace plat {

namespace {

// Characters, not bytes, of UTF-8 text.
int CharCount(std::string_view text) {
  int n = 0;
  for (unsigned char c : text) {
    // Bytes of the form 10xxxxxx are UTF-8 continuation bytes, so counting only the others counts
    // code points: a two-byte "é" counts as 1.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string Hex(COLORREF c) {
  char buf[16];
  // Only the low 24 bits are printed, as six hex digits: 0x0000FF prints as "0000FF".
  std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(c & 0xFFFFFF));
  return buf;
}

}  // namespace

const char* OpName(DrawCall::Op op) {
  switch (op) {
    case DrawCall::Op::LineTo:
      return "LineTo";
    case DrawCall::Op::Polyline:
      return "Polyline";
    case DrawCall::Op::Rectangle:
      return "Rectangle";
    case DrawCall::Op::Ellipse:
      return "Ellipse";
    case DrawCall::Op::FillRect:
      return "FillRect";
    case DrawCall::Op::FillSolidRect:
      return "FillSolidRect";
    case DrawCall::Op::SetPixel:
      return "SetPixel";
    case DrawCall::Op::TextOut:
      return "TextOut";
    case DrawCall::Op::BitBlt:
      return "BitBlt";
    case DrawCall::Op::StretchBlt:
      return "StretchBlt";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

// A dpi of zero or below falls back to 96.
RecordingDc::RecordingDc(int dpi, bool printing) : dpi_(dpi > 0 ? dpi : 96) { SetPrinting(printing); }

RecordingDc::~RecordingDc() = default;

// The state is copied, so changing the pen or font later does not alter calls already logged.
DrawCall RecordingDc::Make(DrawCall::Op op) const {
  DrawCall c;
  c.op = op;
  c.pen = GetCurrentPen();
  c.brush = GetCurrentBrush();
  c.font = GetCurrentFont();
  c.textColor = GetTextColor();
  c.bkColor = GetBkColor();
  c.bkMode = GetBkMode();
  c.rop2 = GetROP2();
  c.mapMode = GetMapMode();
  c.windowOrg = GetWindowOrg();
  c.viewportOrg = GetViewportOrg();
  return c;
}

void RecordingDc::LineTo(int x, int y) {
  DrawCall c = Make(DrawCall::Op::LineTo);
  // The start is the position before this call, and MoveTo then advances it. So MoveTo(0,0),
  // LineTo(5,0), LineTo(5,5) logs 0,0 to 5,0 and then 5,0 to 5,5.
  c.pts = {GetCurrentPosition(), Point{x, y}};
  calls_.push_back(std::move(c));
  MoveTo(x, y);
}

void RecordingDc::Polyline(const Point* pts, int count) {
  DrawCall c = Make(DrawCall::Op::Polyline);
  // pts is read only when count is positive; otherwise the call is logged with no points.
  if (count > 0) c.pts.assign(pts, pts + count);
  calls_.push_back(std::move(c));
}

void RecordingDc::Rectangle(int left, int top, int right, int bottom) {
  DrawCall c = Make(DrawCall::Op::Rectangle);
  c.pts = {Point{left, top}, Point{right, bottom}};
  calls_.push_back(std::move(c));
}

void RecordingDc::Ellipse(int left, int top, int right, int bottom) {
  DrawCall c = Make(DrawCall::Op::Ellipse);
  c.pts = {Point{left, top}, Point{right, bottom}};
  calls_.push_back(std::move(c));
}

void RecordingDc::FillRect(const Rect& rect, const Brush& brush) {
  DrawCall c = Make(DrawCall::Op::FillRect);
  c.pts = {Point{rect.left, rect.top}, Point{rect.right, rect.bottom}};
  c.fillBrush = brush;
  c.color = brush.color;
  calls_.push_back(std::move(c));
}

void RecordingDc::FillSolidRect(const Rect& rect, COLORREF color) {
  // The background colour is set before Make, so the logged bkColor equals the fill colour, and it
  // stays set on the Dc afterwards.
  SetBkColor(color);
  DrawCall c = Make(DrawCall::Op::FillSolidRect);
  c.pts = {Point{rect.left, rect.top}, Point{rect.right, rect.bottom}};
  c.color = color;
  calls_.push_back(std::move(c));
}

COLORREF RecordingDc::SetPixel(int x, int y, COLORREF color) {
  DrawCall c = Make(DrawCall::Op::SetPixel);
  c.pts = {Point{x, y}};
  c.color = color;
  calls_.push_back(std::move(c));
  // Reports the requested colour as the one set.
  return color;
}

// Nothing is painted, so every point answers the same constant.
COLORREF RecordingDc::GetPixel(int, int) const { return 0xFFFFFFFFu; }

void RecordingDc::TextOut(int x, int y, std::string_view text) {
  DrawCall c = Make(DrawCall::Op::TextOut);
  c.pts = {Point{x, y}};
  c.text = std::string(text);
  calls_.push_back(std::move(c));
}

Size RecordingDc::GetTextExtent(std::string_view text) const {
  // Example: font height -20 gives h = 20, and "abc" is lround(0.6*20*3) = 36 wide, for an extent
  // of 36x20. Height 0 uses 13.
  const int h = GetCurrentFont().height == 0 ? 13 : std::abs(GetCurrentFont().height);
  return {static_cast<int>(std::lround(0.6 * h * CharCount(text))), h};
}

// Only coordinates are logged; the source Dc and the raster op are dropped.
void RecordingDc::BitBlt(int x, int y, int w, int h, const Dc&, int sx, int sy, uint32_t) {
  DrawCall c = Make(DrawCall::Op::BitBlt);
  c.pts = {Point{x, y}, Point{w, h}, Point{sx, sy}};
  calls_.push_back(std::move(c));
}

void RecordingDc::StretchBlt(int x, int y, int w, int h, const Dc&, int sx, int sy, int sw, int sh, uint32_t) {
  DrawCall c = Make(DrawCall::Op::StretchBlt);
  c.pts = {Point{x, y}, Point{w, h}, Point{sx, sy}, Point{sw, sh}};
  calls_.push_back(std::move(c));
}

int RecordingDc::GetDeviceCaps(int index) const {
  switch (index) {
    // Both axes report the constructor's dpi; every other index gives 0.
    case LOGPIXELSX:
    case LOGPIXELSY:
      return dpi_;
    default:
      return 0;
  }
}

// Returns copies, in log order.
std::vector<DrawCall> RecordingDc::CallsOf(DrawCall::Op op) const {
  std::vector<DrawCall> out;
  for (const DrawCall& c : calls_) {
    if (c.op == op) out.push_back(c);
  }
  return out;
}

std::vector<std::string> RecordingDc::Texts() const {
  std::vector<std::string> out;
  for (const DrawCall& c : calls_) {
    if (c.op == DrawCall::Op::TextOut) out.push_back(c.text);
  }
  return out;
}

std::string RecordingDc::Dump() const {
  std::ostringstream out;
  for (const DrawCall& c : calls_) {
    out << OpName(c.op);
    for (const Point& p : c.pts) out << ' ' << p.x << ',' << p.y;
    // TextOut lines add the text, font height and text colour. The fill and pixel ops add their
    // colour, and every line ends with pen style/width/colour and the raster op.
    if (c.op == DrawCall::Op::TextOut) out << " \"" << c.text << "\" font " << c.font.height << " text " << Hex(c.textColor);
    if (c.op == DrawCall::Op::SetPixel || c.op == DrawCall::Op::FillSolidRect || c.op == DrawCall::Op::FillRect)
      out << " color " << Hex(c.color);
    out << " pen " << c.pen.style << '/' << c.pen.width << '/' << Hex(c.pen.color) << " rop " << c.rop2 << '\n';
  }
  return out.str();
}

}  // namespace plat
