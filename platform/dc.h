#pragma once
// A device context with the drawing rules the system code is written in,
// over a QPainter on a widget, an image or a printer:
// - one current pen, brush and font, selected in and handed back;
// - text is placed by its top-left corner, and its opaque background is
//   filled with the background colour unless the mode is TRANSPARENT;
// - rectangles and fills leave out their right and bottom edges, and a
//   line leaves out its last point, so that shapes that share an edge or a
//   corner meet without overlap;
// - R2_NOT inverts what lies under lines and rectangle outlines, so that
//   drawing the same thing twice restores the picture (rubber-band feedback).
// Coordinates are pixels with y down.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/geometry.h"

class QFont;
class QImage;
class QPaintDevice;
class QPainter;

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
enum : int { R2_NOT = 6, R2_COPYPEN = 13 };
enum : int { FW_NORMAL = 400, FW_BOLD = 700 };

struct Pen {
  int style = PS_SOLID;
  int width = 1;  // 0 draws as 1
  COLORREF color = RGB(0, 0, 0);
};

struct Brush {
  enum class Kind { Solid, Hatched, Null };
  Kind kind = Kind::Solid;
  COLORREF color = RGB(255, 255, 255);
  int hatch = HS_BDIAGONAL;
  static Brush Solid(COLORREF c) { return {Kind::Solid, c, HS_BDIAGONAL}; }
  static Brush Hatch(int style, COLORREF c) { return {Kind::Hatched, c, style}; }
  static Brush Null() { return {Kind::Null, 0, HS_BDIAGONAL}; }
};

// A font described the way the system asks for one. height < 0 asks for
// that character height in pixels, height > 0 for that cell height (the
// character height plus the leading), 0 for the default GUI font's 13.
struct LogFont {
  int height = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  std::string faceName;  // empty: the application's font
};

// The default GUI font: the application font, 13 pixels high.
LogFont DefaultGuiFont();
// The Qt font a LogFont stands for.
QFont QtFont(const LogFont& font);

class Dc {
public:
  // Paints on device with a painter of its own, ended with the Dc.
  explicit Dc(QPaintDevice* device);
  // Paints through a painter someone else owns (a paint event, a print job).
  explicit Dc(QPainter* painter);
  ~Dc();
  Dc(const Dc&) = delete;
  Dc& operator=(const Dc&) = delete;

  QPainter& painter() { return *painter_; }

  // Each returns what was selected before.
  Pen SelectPen(const Pen& pen);
  Brush SelectBrush(const Brush& brush);
  LogFont SelectFont(const LogFont& font);
  COLORREF SetTextColor(COLORREF c);
  COLORREF SetBkColor(COLORREF c);
  int SetBkMode(int mode);
  int SetROP2(int mode);

  Point MoveTo(int x, int y);
  Point GetCurrentPosition() const { return pos_; }
  // From the current position to (x, y), which becomes the current position.
  void LineTo(int x, int y);
  // Outline with the pen, inside with the brush.
  void Rectangle(int left, int top, int right, int bottom);
  // With the brush given, no outline; not affected by SetROP2.
  void FillRect(const Rect& rect, const Brush& brush);

  // text is UTF-8.
  void TextOut(int x, int y, std::string_view text);
  Size GetTextExtent(std::string_view text) const;

  // Copies a w x h block of src at (sx, sy) to (x, y) unchanged.
  void BitBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy);

private:
  // Sets the painter up for pen drawing under the current raster mode.
  void PreparePenDrawing();

  std::unique_ptr<QPainter> own_;
  QPainter* painter_ = nullptr;
  Pen pen_;
  Brush brush_;
  LogFont font_ = DefaultGuiFont();
  COLORREF textColor_ = RGB(0, 0, 0);
  COLORREF bkColor_ = RGB(255, 255, 255);
  int bkMode_ = OPAQUE;
  int rop2_ = R2_COPYPEN;
  Point pos_;
};

}  // namespace plat
