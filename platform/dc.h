#pragma once
// A device context with the drawing rules the system code is written in,
// over a QPainter on a widget, an image or a printer:
// - one current pen, brush and font, selected in and handed back;
// - text is placed by its top-left corner, and its opaque background is
//   filled with the background colour unless the mode is TRANSPARENT;
// - rectangles and fills leave out their right and bottom edges, and a
//   line leaves out its last point, so that shapes that share an edge or a
//   corner meet without overlap;
// - R2_NOT and R2_NOTXORPEN change what lies under lines and outlines in a
//   way that drawing the same thing twice undoes (rubber-band feedback);
// - coordinates are logical: MM_TEXT is pixels with y down, MM_LOENGLISH is
//   0.01 inch with y up; the window origin (logical) is placed at the
//   viewport origin (device pixels). Text stays upright in every mode, and
//   font heights, pen widths and text extents are in logical units.
//
// Dc is also the interface the drawing code is written against: the
// primitives are virtual, so that a RecordingDc can stand in for a painter.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/geometry.h"

class QFont;
class QImage;
class QPaintDevice;
class QPainter;
class QPoint;

namespace plat {

using COLORREF = uint32_t;  // 0x00BBGGRR
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_NULL = 5 };
enum : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5 };
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { R2_NOT = 6, R2_XORPEN = 7, R2_NOTXORPEN = 10, R2_COPYPEN = 13 };
enum : int { FW_NORMAL = 400, FW_BOLD = 700 };
enum : int { MM_TEXT = 1, MM_LOENGLISH = 4 };
enum : int { LOGPIXELSX = 88, LOGPIXELSY = 90, HORZRES = 8, VERTRES = 10 };
enum : uint32_t { SRCCOPY = 0x00CC0020 };

struct Pen {
  int style = PS_SOLID;
  int width = 1;  // logical units; 0 draws one pixel wide
  COLORREF color = RGB(0, 0, 0);
  friend bool operator==(const Pen&, const Pen&) = default;
};

struct Brush {
  enum class Kind { Solid, Hatched, Null };
  Kind kind = Kind::Solid;
  COLORREF color = RGB(255, 255, 255);
  int hatch = HS_BDIAGONAL;
  static Brush Solid(COLORREF c) { return {Kind::Solid, c, HS_BDIAGONAL}; }
  static Brush Hatch(int style, COLORREF c) { return {Kind::Hatched, c, style}; }
  static Brush Null() { return {Kind::Null, 0, HS_BDIAGONAL}; }
  friend bool operator==(const Brush&, const Brush&) = default;
};

// A font described the way the system asks for one. height < 0 asks for
// that character height, height > 0 for that cell height (the character
// height plus the leading), 0 for the default GUI font's 13 pixels. The
// height is in the logical units of the Dc it is used on.
struct LogFont {
  int height = 0;
  int width = 0;  // average character width; 0 lets the face decide
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  std::string faceName;  // empty: the application's font
  friend bool operator==(const LogFont&, const LogFont&) = default;
};

// The default GUI font: Liberation Sans at a character height of 11 pixels.
LogFont DefaultGuiFont();
// A LogFont with the fields of the platform's font-creation call that the
// system code passes; the others keep their defaults.
LogFont CreateFont(int height, int width, int weight, bool italic, bool underline, std::string faceName);
// The Qt font a LogFont stands for, its height and width taken as pixels.
QFont QtFont(const LogFont& font);

class Dc {
public:
  // Paints on device with a painter of its own, ended with the Dc.
  explicit Dc(QPaintDevice* device);
  // Paints through a painter someone else owns (a paint event, a print job).
  explicit Dc(QPainter* painter);
  virtual ~Dc();
  Dc(const Dc&) = delete;
  Dc& operator=(const Dc&) = delete;

  // The painter underneath; only for a Dc that has one (HasPainter).
  // Lines still waiting to be joined are drawn first.
  QPainter& painter() {
    FlushLines();
    return *painter_;
  }
  bool HasPainter() const { return painter_ != nullptr; }
  // The image under the painter when it paints on one, else null: what
  // BitBlt and StretchBlt copy from.
  virtual const QImage* SourceImage() const;

  // Each returns what was selected before.
  Pen SelectPen(const Pen& pen);
  Brush SelectBrush(const Brush& brush);
  LogFont SelectFont(const LogFont& font);
  Pen SelectObject(const Pen& pen) { return SelectPen(pen); }
  Brush SelectObject(const Brush& brush) { return SelectBrush(brush); }
  LogFont SelectObject(const LogFont& font) { return SelectFont(font); }
  const Pen& GetCurrentPen() const { return pen_; }
  const Brush& GetCurrentBrush() const { return brush_; }
  const LogFont& GetCurrentFont() const { return font_; }

  COLORREF SetTextColor(COLORREF c);
  COLORREF GetTextColor() const { return textColor_; }
  COLORREF SetBkColor(COLORREF c);
  COLORREF GetBkColor() const { return bkColor_; }
  int SetBkMode(int mode);
  int GetBkMode() const { return bkMode_; }
  int SetROP2(int mode);
  int GetROP2() const { return rop2_; }

  // Mapping. Each setter returns the previous value.
  int SetMapMode(int mode);
  int GetMapMode() const { return mapMode_; }
  Point SetWindowOrg(int x, int y);
  Point GetWindowOrg() const { return windowOrg_; }
  Point SetViewportOrg(int x, int y);
  Point GetViewportOrg() const { return viewportOrg_; }
  Point LPtoDP(Point p) const;
  Point DPtoLP(Point p) const;
  // Rectangles are mapped corner by corner and not reordered.
  Rect LPtoDP(const Rect& r) const;
  Rect DPtoLP(const Rect& r) const;
  // Lengths without the origins and without the sign of the y axis.
  Size LPtoDP(Size s) const;
  Size DPtoLP(Size s) const;

  virtual int GetDeviceCaps(int index) const;
  // True on a printer (and its preview), or when set.
  bool IsPrinting() const { return printing_; }
  void SetPrinting(bool printing) { printing_ = printing; }

  Point MoveTo(int x, int y);
  Point MoveTo(Point p) { return MoveTo(p.x, p.y); }
  Point GetCurrentPosition() const { return pos_; }
  // From the current position to (x, y), which becomes the current position.
  // On a printer (or any device that is not a bitmap) consecutive lines of
  // one pen that meet end to start are joined into one polyline: a curve of
  // tens of thousands of samples is then one path in a PDF, not one each.
  virtual void LineTo(int x, int y);
  // Draws the lines LineTo is still joining; every other primitive, a new
  // painter and the end of the Dc do it too.
  void FlushLines();
  void LineTo(Point p) { LineTo(p.x, p.y); }
  // Joined lines through the points, without the last point; the current
  // position is neither used nor changed.
  virtual void Polyline(const Point* pts, int count);
  // Outline with the pen, inside with the brush.
  virtual void Rectangle(int left, int top, int right, int bottom);
  void Rectangle(const Rect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
  virtual void Ellipse(int left, int top, int right, int bottom);
  // With the brush given, no outline; not affected by SetROP2.
  virtual void FillRect(const Rect& rect, const Brush& brush);
  // With a solid colour; sets the background colour to it, as the
  // platform's call does.
  virtual void FillSolidRect(const Rect& rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color) { FillSolidRect(Rect{x, y, x + cx, y + cy}, color); }
  // One device pixel; returns the colour set. Not affected by SetROP2.
  virtual COLORREF SetPixel(int x, int y, COLORREF color);
  // The colour of the pixel, or 0xFFFFFFFF (CLR_INVALID) outside an image.
  virtual COLORREF GetPixel(int x, int y) const;

  // text is UTF-8.
  virtual void TextOut(int x, int y, std::string_view text);
  virtual Size GetTextExtent(std::string_view text) const;

  // Copies a w x h block of src at (sx, sy) to (x, y) unchanged. Positions
  // and sizes are logical units of each Dc. A monochrome source is drawn
  // in the text colour (0 bits) and the background colour (1 bits).
  void BitBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy);
  virtual void BitBlt(int x, int y, int w, int h, const Dc& src, int sx, int sy, uint32_t rop = SRCCOPY);
  // Copies the sw x sh block of src at (sx, sy) into the w x h block at
  // (x, y), scaled without smoothing.
  virtual void StretchBlt(int x, int y, int w, int h, const Dc& src, int sx, int sy, int sw, int sh,
                          uint32_t rop = SRCCOPY);
  void StretchBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh);

protected:
  // For a Dc without a painter yet (a memory Dc with nothing selected, a
  // recording): it draws nothing until it has one.
  Dc();
  // Replaces the painter; the selected objects and mapping stay.
  void SetPainter(QPainter* painter);
  // Dots per inch that MM_LOENGLISH maps with.
  virtual int DpiX() const;
  virtual int DpiY() const;

private:
  // A printer, a picture or a PDF writer: lines go to the painter as
  // paths, never as pixels.
  bool OnVectorDevice() const;
  // The lines being joined, with the pen state they started with.
  struct LineRun;
  // Sets the painter up for pen drawing under the current raster mode.
  void PreparePenDrawing();
  void EndPenDrawing();
  // Plots device pixels with the pen colour under the raster mode.
  void PlotPixels(const QPoint* pts, int count);
  // Draws the joined device lines itself when the pen allows; false leaves
  // them to the painter.
  bool DrawThinOrWide(const QPoint* dev, int count);
  int DevicePenWidth() const;
  QFont DeviceFont() const;
  void DrawImage(const Rect& dst, const Rect& srcDev, const QImage& src);

  std::unique_ptr<QPainter> own_;
  QPainter* painter_ = nullptr;
  Pen pen_;
  Brush brush_;
  LogFont font_ = DefaultGuiFont();
  COLORREF textColor_ = RGB(0, 0, 0);
  COLORREF bkColor_ = RGB(255, 255, 255);
  int bkMode_ = OPAQUE;
  int rop2_ = R2_COPYPEN;
  int mapMode_ = MM_TEXT;
  Point windowOrg_;
  Point viewportOrg_;
  bool printing_ = false;
  Point pos_;
  std::unique_ptr<LineRun> run_;
};

}  // namespace plat
