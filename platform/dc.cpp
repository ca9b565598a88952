/*
 * Implements a drawing context in the platform's manner on top of QPainter. It holds the selected
 * pen, brush and font, the colours, the raster op, and a mapping mode of either pixels or
 * hundredths of an inch with y upward. Drawing calls map logical coordinates to device pixels with
 * LPtoDP and then draw. Thin solid lines and rectangle outlines are written pixel by pixel where
 * possible, so inverting raster ops undo themselves. Other drawing falls back to QPainter calls
 * placed between PreparePenDrawing and EndPenDrawing. On vector devices consecutive LineTo
 * segments collect in a LineRun, and every other drawing call or painter change flushes that run
 * first, which keeps the drawing order.
 */
#include "platform/dc.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace plat {

namespace {

// Device coordinates handed to QPainter stay well inside what its
// fixed-point rasteriser takes.
constexpr int kCoordLimit = 1 << 24;

// Callers add coordinates in long long, so large sums saturate at plus or minus 2^24 here instead
// of wrapping when cast to int.
int ClampCoord(long long v) { return static_cast<int>(std::clamp<long long>(v, -kCoordLimit, kCoordLimit)); }

// a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
  // A zero divisor gives 0. The rounding works on magnitudes, q = (2|n| + |c|) / (2|c|), and then
  // the sign is restored. For 7*96/100, n is 672 and q = 1444/200 = 7. For -5*3/2, q = 32/4 = 8,
  // so -7.5 becomes -8.
  if (c == 0) return 0;
  const long long n = static_cast<long long>(a) * b;
  const long long q = (std::llabs(n) * 2 + std::llabs(c)) / (2LL * std::llabs(c));
  return ClampCoord(((n < 0) != (c < 0)) ? -q : q);
}

// QColor built from three channels is opaque.
QColor Qc(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// qRgb sets alpha to 0xFF, and PixelWriter writes this value as it is.
QRgb Rgb32(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

COLORREF FromRgb32(QRgb p) { return RGB(qRed(p), qGreen(p), qBlue(p)); }

QString Qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Any hatch not listed, unknown values included, becomes the backward-diagonal pattern.
Qt::BrushStyle HatchStyle(int hatch) {
  switch (hatch) {
    case HS_HORIZONTAL:
      return Qt::HorPattern;
    case HS_VERTICAL:
      return Qt::VerPattern;
    case HS_FDIAGONAL:
      return Qt::FDiagPattern;
    case HS_CROSS:
      return Qt::CrossPattern;
    case HS_DIAGCROSS:
      return Qt::DiagCrossPattern;
    default:
      return Qt::BDiagPattern;
  }
}

// Every kind other than Null and Hatched paints a solid colour.
QBrush QtBrush(const Brush& b) {
  switch (b.kind) {
    case Brush::Kind::Null:
      return QBrush(Qt::NoBrush);
    case Brush::Kind::Hatched:
      return QBrush(Qc(b.color), HatchStyle(b.hatch));
    default:
      return QBrush(Qc(b.color));
  }
}

// PS_SOLID and any style not listed draw solid lines.
Qt::PenStyle PenStyle(int style) {
  switch (style) {
    case PS_DASH:
      return Qt::DashLine;
    case PS_DOT:
      return Qt::DotLine;
    case PS_DASHDOT:
      return Qt::DashDotLine;
    case PS_NULL:
      return Qt::NoPen;
    default:
      return Qt::SolidLine;
  }
}

// Only these three raster ops have a Qt composition mode. R2_COPYPEN and any other mode paint
// normally.
QPainter::CompositionMode RopMode(int rop2) {
  switch (rop2) {
    case R2_NOT:
      return QPainter::RasterOp_NotDestination;
    case R2_XORPEN:
      return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN:
      return QPainter::RasterOp_NotSourceXorDestination;
    default:
      return QPainter::CompositionMode_SourceOver;
  }
}

// Calls plot(x, y) for each pixel of a line from a to b without b itself
// (Bresenham).
template <class F>
void ForLinePixels(QPoint a, QPoint b, F&& plot) {
  // dy is kept negative so that err = dx + dy drives both axes in every octant. long long keeps 2
  // * err from overflowing near the coordinate limit.
  const long long dx = std::llabs(static_cast<long long>(b.x()) - a.x());
  const long long dy = -std::llabs(static_cast<long long>(b.y()) - a.y());
  const int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
  long long err = dx + dy;
  int x = a.x(), y = a.y();
  // The end point b is never plotted, so the shared vertex of two joined segments is plotted once.
  // For a = (0,0) and b = (3,1), the pixels are (0,0), (1,0) and (2,1).
  while (x != b.x() || y != b.y()) {
    plot(x, y);
    const long long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void AppendLinePixels(QPoint a, QPoint b, std::vector<QPoint>& out) {
  ForLinePixels(a, b, [&](int x, int y) { out.emplace_back(x, y); });
}

// The pixels of a line w pixels wide from a to b without b: each pixel of
// the thin line widened across the line's major axis.
template <class F>
void ForWidePixels(QPoint a, QPoint b, int w, F&& plot) {
  // Thickness is added across the major axis, so an x-major line grows vertically.
  const bool xMajor = std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y());
  // The offsets run from lo to hi, which is w values in total. For w = 4 that is -1 to 2, and for
  // w = 3 it is -1 to 1.
  const int lo = -(w - 1) / 2, hi = w / 2;
  ForLinePixels(a, b, [&](int x, int y) {
    for (int o = lo; o <= hi; ++o) {
      if (xMajor) {
        plot(x, y + o);
      } else {
        plot(x + o, y);
      }
    }
  });
}

// Writes pixels straight into a 32-bit image under a raster op.
struct PixelWriter {
  // bits and stride give the first scanline and the bytes per line. w and h are the bounds each
  // pixel is checked against.
  uchar* bits;
  qsizetype stride;
  int w, h;
  QRgb pen;
  int rop2;
  void operator()(int x, int y) const {
    // Pixels outside the image are dropped, so lines may run off its edges.
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    auto* px = reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(y) * stride) + x;
    switch (rop2) {
      case R2_NOT:
        *px = ~*px | 0xFF000000u;
        break;
      case R2_XORPEN:
        *px = ((*px ^ pen) & 0x00FFFFFFu) | 0xFF000000u;
        break;
      case R2_NOTXORPEN:
        *px = ~(*px ^ pen) | 0xFF000000u;
        break;
      default:
        *px = pen;
        break;
    }
  }
};

// Width and height are the differences, so the larger edges are exclusive. The points (5,1) and
// (2,4) give x 2, y 1, size 3 by 3, covering x 2 to 4.
QRect Normalized(Point a, Point b) {
  const int l = std::min(a.x, b.x), r = std::max(a.x, b.x);
  const int t = std::min(a.y, b.y), bt = std::max(a.y, b.y);
  return QRect(l, t, r - l, bt - t);
}

// The image a painter paints on directly, when pixels can be written
// without it: no clipping, no transform, 32-bit pixels.
QImage* DirectImage(QPainter* p) {
  // Direct writes would ignore a clip region and a transform, so a painter with either is refused.
  if (!p || !p->isActive() || p->hasClipping() || !p->transform().isIdentity()) return nullptr;
  QPaintDevice* dev = p->device();
  if (!dev || dev->devType() != QInternal::Image) return nullptr;
  auto* img = static_cast<QImage*>(dev);
  const QImage::Format f = img->format();
  // Only formats that store one QRgb per pixel can be written through a QRgb pointer.
  if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
    return nullptr;
  return img;
}

}  // namespace

LogFont DefaultGuiFont() {
  // The platform's stock GUI font: a character height of 11 pixels in a
  // narrow sans face with the common dialog face's metrics. Column widths
  // and window sizes are made for it.
  LogFont lf;
  lf.height = -11;
  lf.faceName = "Liberation Sans";
  return lf;
}

// LogFont fields not listed as parameters keep their defaults.
LogFont CreateFont(int height, int width, int weight, bool italic, bool underline, std::string faceName) {
  LogFont lf;
  lf.height = height;
  lf.width = width;
  lf.weight = weight;
  lf.italic = italic;
  lf.underline = underline;
  lf.faceName = std::move(faceName);
  return lf;
}

QFont QtFont(const LogFont& lf) {
  // An empty face name uses the application's default font.
  QFont f = lf.faceName.empty() ? QGuiApplication::font() : QFont(QString::fromStdString(lf.faceName));
  // Weight 0 means FW_NORMAL. The value is clamped to the range 1 to 1000 before being cast to
  // QFont::Weight.
  f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight == 0 ? FW_NORMAL : lf.weight, 1, 1000)));
  f.setItalic(lf.italic);
  f.setUnderline(lf.underline);
  // Height 0 means 13-pixel characters. A negative height gives the character height in pixels,
  // and a positive height gives a cell height.
  const int h = lf.height == 0 ? -13 : lf.height;
  if (h < 0) {
    f.setPixelSize(std::max(1, -h));
  } else {
    // A cell height: the largest character height whose cell fits.
    int px = h;
    // The size starts at h and drops one pixel at a time until the line height fits within h,
    // stopping at 1 pixel.
    f.setPixelSize(px);
    while (px > 1 && QFontMetrics(f).height() > h) f.setPixelSize(--px);
  }
  if (lf.width > 0) {
    const int avg = QFontMetrics(f).averageCharWidth();
    // Stretch is the requested average width as a percentage of the actual one. A width of 8
    // against an average of 6 gives 800 / 6 = 133.
    if (avg > 0) f.setStretch(std::clamp(lf.width * 100 / avg, 1, 4000));
  }
  return f;
}

// LineRun records the drawing state current when the run began. LineTo extends the run only while
// all of that state is unchanged.
struct Dc::LineRun {
  std::vector<QPoint> pts;
  Pen pen;
  int deviceWidth = 0;
  int rop2 = R2_COPYPEN;
  COLORREF bkColor = 0;
  int bkMode = OPAQUE;
};

Dc::Dc() = default;

Dc::Dc(QPaintDevice* device) : own_(std::make_unique<QPainter>(device)), painter_(own_.get()) {
  // A painter created here is owned and ended by this Dc.
  printing_ = device && device->devType() == QInternal::Printer;
}

Dc::Dc(QPainter* painter) : painter_(painter) {
  printing_ = painter && painter->device() && painter->device()->devType() == QInternal::Printer;
}

Dc::~Dc() {
  // The pending run is drawn before an owned painter ends. A painter passed in is left active.
  FlushLines();
  if (own_) own_->end();
}

void Dc::SetPainter(QPainter* painter) {
  // Lines still pending belong on the old painter, so they are drawn before the switch.
  FlushLines();
  painter_ = painter;
}

bool Dc::OnVectorDevice() const {
  if (!painter_ || !painter_->device()) return false;
  const int type = painter_->device()->devType();
  // Output to these devices is recorded rather than rasterised, so there is no image to plot
  // pixels into and lines are sent as polylines.
  return type == QInternal::Printer || type == QInternal::Picture || type == QInternal::UnknownDevice;
}

void Dc::FlushLines() {
  if (!run_) return;
  // The run is moved out first so that run_ is cleared even when nothing can be drawn.
  const std::unique_ptr<LineRun> run = std::move(run_);
  if (!painter_ || run->pts.size() < 2) return;
  QPainter& p = *painter_;
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setCompositionMode(RopMode(run->rop2));
  p.setBackground(Qc(run->bkColor));
  p.setBackgroundMode(run->bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
  QPen pen(Qc(run->pen.color));
  pen.setStyle(PenStyle(run->pen.style));
  // Widths 0 and 1 become Qt's cosmetic pen of width 0, which draws exactly one pixel.
  pen.setWidth(run->deviceWidth <= 1 ? 0 : run->deviceWidth);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(run->pts.data(), static_cast<int>(run->pts.size()));
  // Composition is reset so that later calls which do not set it paint normally.
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

const QImage* Dc::SourceImage() const {
  if (!painter_ || !painter_->device()) return nullptr;
  QPaintDevice* dev = painter_->device();
  // Only an image can be read back. GetPixel and StretchBlt from a Dc get nothing from other
  // devices.
  return dev->devType() == QInternal::Image ? static_cast<const QImage*>(dev) : nullptr;
}

int Dc::DpiX() const {
  // With no device the value is 96. The floor of 1 keeps DPtoLP's divisors nonzero.
  return painter_ && painter_->device() ? std::max(1, painter_->device()->logicalDpiX()) : 96;
}
int Dc::DpiY() const {
  return painter_ && painter_->device() ? std::max(1, painter_->device()->logicalDpiY()) : 96;
}

// Indexes not listed give 0.
int Dc::GetDeviceCaps(int index) const {
  switch (index) {
    case LOGPIXELSX:
      return DpiX();
    case LOGPIXELSY:
      return DpiY();
    case HORZRES:
      return painter_ && painter_->device() ? painter_->device()->width() : 0;
    case VERTRES:
      return painter_ && painter_->device() ? painter_->device()->height() : 0;
    default:
      return 0;
  }
}

// Each selector returns the previous value, so a caller can put it back.
Pen Dc::SelectPen(const Pen& pen) { return std::exchange(pen_, pen); }
Brush Dc::SelectBrush(const Brush& brush) { return std::exchange(brush_, brush); }
LogFont Dc::SelectFont(const LogFont& font) { return std::exchange(font_, font); }
COLORREF Dc::SetTextColor(COLORREF c) { return std::exchange(textColor_, c); }
COLORREF Dc::SetBkColor(COLORREF c) { return std::exchange(bkColor_, c); }
int Dc::SetBkMode(int mode) { return std::exchange(bkMode_, mode); }
int Dc::SetROP2(int mode) { return std::exchange(rop2_, mode); }

// Any mode other than MM_LOENGLISH is stored as MM_TEXT.
int Dc::SetMapMode(int mode) { return std::exchange(mapMode_, mode == MM_LOENGLISH ? MM_LOENGLISH : MM_TEXT); }
Point Dc::SetWindowOrg(int x, int y) { return std::exchange(windowOrg_, Point{x, y}); }
Point Dc::SetViewportOrg(int x, int y) { return std::exchange(viewportOrg_, Point{x, y}); }

// In MM_TEXT one unit is one pixel, shifted by the two origins. In MM_LOENGLISH at 96 dpi with
// zero origins, (100, 50) maps to (96, -48), because y is negated so logical y grows upward.
Point Dc::LPtoDP(Point p) const {
  const long long lx = static_cast<long long>(p.x) - windowOrg_.x;
  const long long ly = static_cast<long long>(p.y) - windowOrg_.y;
  if (mapMode_ != MM_LOENGLISH)
    return {ClampCoord(lx + viewportOrg_.x), ClampCoord(ly + viewportOrg_.y)};
  return {ClampCoord(static_cast<long long>(MulDiv(ClampCoord(lx), DpiX(), 100)) + viewportOrg_.x),
          ClampCoord(static_cast<long long>(MulDiv(ClampCoord(-ly), DpiY(), 100)) + viewportOrg_.y)};
}

Point Dc::DPtoLP(Point p) const {
  const long long dx = static_cast<long long>(p.x) - viewportOrg_.x;
  const long long dy = static_cast<long long>(p.y) - viewportOrg_.y;
  if (mapMode_ != MM_LOENGLISH)
    return {ClampCoord(dx + windowOrg_.x), ClampCoord(dy + windowOrg_.y)};
  // The inverse scale is 100 / dpi, and MulDiv rounds each conversion separately.
  return {ClampCoord(static_cast<long long>(MulDiv(ClampCoord(dx), 100, DpiX())) + windowOrg_.x),
          ClampCoord(static_cast<long long>(MulDiv(ClampCoord(-dy), 100, DpiY())) + windowOrg_.y)};
}

Rect Dc::LPtoDP(const Rect& r) const {
  // The corners are mapped separately and not reordered, so the result may have left > right or
  // top > bottom. Drawing calls normalise it.
  const Point a = LPtoDP(Point{r.left, r.top}), b = LPtoDP(Point{r.right, r.bottom});
  return {a.x, a.y, b.x, b.y};
}

Rect Dc::DPtoLP(const Rect& r) const {
  const Point a = DPtoLP(Point{r.left, r.top}), b = DPtoLP(Point{r.right, r.bottom});
  return {a.x, a.y, b.x, b.y};
}

Size Dc::LPtoDP(Size s) const {
  // Sizes are scaled without origins or a sign change, so a positive height stays positive.
  if (mapMode_ != MM_LOENGLISH) return s;
  return {MulDiv(s.cx, DpiX(), 100), MulDiv(s.cy, DpiY(), 100)};
}

Size Dc::DPtoLP(Size s) const {
  if (mapMode_ != MM_LOENGLISH) return s;
  return {MulDiv(s.cx, 100, DpiX()), MulDiv(s.cy, 100, DpiY())};
}

// Only the current position changes; nothing is drawn or flushed.
Point Dc::MoveTo(int x, int y) { return std::exchange(pos_, Point{x, y}); }

int Dc::DevicePenWidth() const {
  // Thin pens in MM_TEXT keep 0 or 1, with negative widths raised to 0. In MM_LOENGLISH at 96 dpi,
  // width 1 becomes 1 (0.96 rounded) and width 10 becomes 10 (9.6 rounded).
  if (pen_.width <= 1 && mapMode_ != MM_LOENGLISH) return std::max(pen_.width, 0);
  return std::max(0, LPtoDP(Size{pen_.width, pen_.width}).cx);
}

QFont Dc::DeviceFont() const {
  LogFont lf = font_;
  if (mapMode_ == MM_LOENGLISH) {
    // For example, at 40 dpi a height of -1 scales to 0, which would mean the default size, so it
    // is set back to -1.
    lf.height = lf.height == 0 ? 0 : MulDiv(lf.height, DpiY(), 100);
    if (lf.height == 0 && font_.height != 0) lf.height = font_.height < 0 ? -1 : 1;
    lf.width = MulDiv(lf.width, DpiX(), 100);
  }
  return QtFont(lf);
}

// This requires a painter. Every caller ends with EndPenDrawing, which restores the normal
// composition.
void Dc::PreparePenDrawing() {
  QPainter& p = *painter_;
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setCompositionMode(RopMode(rop2_));
  p.setBackground(Qc(bkColor_));
  p.setBackgroundMode(bkMode_ == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
  QPen pen(Qc(pen_.color));
  pen.setStyle(PenStyle(pen_.style));
  const int w = DevicePenWidth();
  pen.setWidth(w <= 1 ? 0 : w);  // 0: cosmetic, one pixel
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
  p.setBrush(QtBrush(brush_));
}

void Dc::EndPenDrawing() { painter_->setCompositionMode(QPainter::CompositionMode_SourceOver); }

void Dc::PlotPixels(const QPoint* pts, int count) {
  if (count <= 0) return;
  PreparePenDrawing();
  // A 0-width pen makes each point exactly one pixel whatever width is selected. The raster op set
  // by PreparePenDrawing still applies.
  QPen one(Qc(pen_.color));
  one.setWidth(0);
  painter_->setPen(one);
  painter_->drawPoints(pts, count);
  EndPenDrawing();
}

bool Dc::DrawThinOrWide(const QPoint* dev, int count) {
  // Solid pens are drawn pixel by pixel, each pixel of a thin line once, so
  // that raster ops undo themselves; a wide line only under R2_COPYPEN,
  // where a pixel touched twice does no harm.
  if (pen_.style != PS_SOLID) return false;
  const int w = DevicePenWidth();
  if (w > 1 && rop2_ != R2_COPYPEN) return false;
  QImage* img = DirectImage(painter_);
  // The function returns false for a wide line with no direct image, and for any line on a vector
  // device. The caller then draws with QPainter.
  if (!img && (w > 1 || OnVectorDevice())) return false;
  if (img) {
    const PixelWriter put{img->bits(), img->bytesPerLine(), img->width(), img->height(), Rgb32(pen_.color), rop2_};
    // Each segment leaves out its end point, so joints are touched once and the polyline's last
    // point is not drawn.
    for (int i = 1; i < count; ++i) {
      if (w > 1) {
        ForWidePixels(dev[i - 1], dev[i], w, put);
      } else {
        ForLinePixels(dev[i - 1], dev[i], put);
      }
    }
    return true;
  }
  // The painter may clip, transform or use another pixel format. The pixels go through it so that
  // those settings and the raster-op composition still apply.
  std::vector<QPoint> pixels;
  for (int i = 1; i < count; ++i) AppendLinePixels(dev[i - 1], dev[i], pixels);
  PlotPixels(pixels.data(), static_cast<int>(pixels.size()));
  return true;
}

void Dc::LineTo(int x, int y) {
  const Point from = pos_;
  // The position moves even when nothing is drawn, such as with a null pen or no painter.
  pos_ = Point{x, y};
  if (!painter_ || pen_.style == PS_NULL) return;
  const Point a = LPtoDP(from), b = LPtoDP(Point{x, y});
  const QPoint dev[2] = {QPoint(a.x, a.y), QPoint(b.x, b.y)};
  if (OnVectorDevice()) {
    const int width = DevicePenWidth();
    // A new segment joins the run only when it starts at the run's last point and all of the
    // drawing state matches.
    if (run_ && run_->pts.back() == dev[0] && run_->pen == pen_ && run_->deviceWidth == width &&
        run_->rop2 == rop2_ && run_->bkColor == bkColor_ && run_->bkMode == bkMode_) {
      run_->pts.push_back(dev[1]);
      return;
    }
    // A segment that does not connect, or that has different state, ends the previous run and
    // starts a new one of two points.
    FlushLines();
    run_ = std::make_unique<LineRun>();
    run_->pts = {dev[0], dev[1]};
    run_->pen = pen_;
    run_->deviceWidth = width;
    run_->rop2 = rop2_;
    run_->bkColor = bkColor_;
    run_->bkMode = bkMode_;
    return;
  }
  if (DrawThinOrWide(dev, 2)) return;
  PreparePenDrawing();
  painter_->drawLine(dev[0], dev[1]);
  EndPenDrawing();
}

void Dc::Polyline(const Point* pts, int count) {
  // Lines still pending from LineTo are drawn first, which keeps the order.
  FlushLines();
  if (!painter_ || count < 2 || pen_.style == PS_NULL) return;
  std::vector<QPoint> dev;
  dev.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const Point d = LPtoDP(pts[i]);
    dev.emplace_back(d.x, d.y);
  }
  if (DrawThinOrWide(dev.data(), count)) return;
  PreparePenDrawing();
  painter_->drawPolyline(dev.data(), count);
  EndPenDrawing();
}

void Dc::Rectangle(int left, int top, int right, int bottom) {
  FlushLines();
  if (!painter_) return;
  const QRect r = Normalized(LPtoDP(Point{left, top}), LPtoDP(Point{right, bottom}));
  // A rectangle that is empty after mapping draws nothing, outline included.
  if (r.width() < 1 || r.height() < 1) return;
  const int l = r.x(), t = r.y(), rt = r.x() + r.width(), bt = r.y() + r.height();
  if (pen_.style == PS_SOLID && DevicePenWidth() <= 1 && !OnVectorDevice()) {
    // Inside first, then each outline pixel exactly once, so that an
    // inverting outline drawn twice leaves no trace.
    if (rt - l > 2 && bt - t > 2 && brush_.kind != Brush::Kind::Null) {
      PreparePenDrawing();
      painter_->setPen(Qt::NoPen);
      painter_->drawRect(QRect(l + 1, t + 1, rt - l - 2, bt - t - 2));
      EndPenDrawing();
    }
    // Top row, bottom row, then the side columns without their corners. A 3 by 2 rectangle gives 3
    // + 3 pixels, and no pixel is listed twice.
    std::vector<QPoint> pts;
    for (int xx = l; xx < rt; ++xx) pts.emplace_back(xx, t);
    if (bt - t > 1) {
      for (int xx = l; xx < rt; ++xx) pts.emplace_back(xx, bt - 1);
    }
    for (int yy = t + 1; yy < bt - 1; ++yy) {
      pts.emplace_back(l, yy);
      // A one-pixel-wide rectangle has a single column, so the right side is added only for wider
      // ones.
      if (rt - l > 1) pts.emplace_back(rt - 1, yy);
    }
    if (QImage* img = DirectImage(painter_)) {
      const PixelWriter put{img->bits(), img->bytesPerLine(), img->width(), img->height(), Rgb32(pen_.color), rop2_};
      for (const QPoint& q : pts) put(q.x(), q.y());
    } else {
      PlotPixels(pts.data(), static_cast<int>(pts.size()));
    }
    return;
  }
  PreparePenDrawing();
  // A QPainter outline covers one pixel past the width and height, so subtracting 1 keeps it
  // inside r.
  painter_->drawRect(QRect(l, t, rt - l - 1, bt - t - 1));
  EndPenDrawing();
}

void Dc::Ellipse(int left, int top, int right, int bottom) {
  FlushLines();
  if (!painter_) return;
  const QRect r = Normalized(LPtoDP(Point{left, top}), LPtoDP(Point{right, bottom}));
  // Shapes narrower than 2 pixels in either direction are skipped.
  if (r.width() < 2 || r.height() < 2) return;
  PreparePenDrawing();
  painter_->drawEllipse(QRect(r.x(), r.y(), r.width() - 1, r.height() - 1));
  EndPenDrawing();
}

void Dc::FillRect(const Rect& rect, const Brush& brush) {
  FlushLines();
  if (!painter_ || brush.kind == Brush::Kind::Null) return;
  const QRect r = Normalized(LPtoDP(Point{rect.left, rect.top}), LPtoDP(Point{rect.right, rect.bottom}));
  if (r.isEmpty()) return;
  QPainter& p = *painter_;
  // In opaque mode, the gaps of a hatched brush take the background colour.
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setBackground(Qc(bkColor_));
  p.setBackgroundMode(bkMode_ == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
  p.setPen(Qt::NoPen);
  p.setBrush(QtBrush(brush));
  p.drawRect(r);
}

void Dc::FillSolidRect(const Rect& rect, COLORREF color) {
  FlushLines();
  // The background colour changes even when nothing is drawn, and later text and hatches use it.
  SetBkColor(color);
  if (!painter_) return;
  const QRect r = Normalized(LPtoDP(Point{rect.left, rect.top}), LPtoDP(Point{rect.right, rect.bottom}));
  if (r.isEmpty()) return;
  // Source composition replaces the pixels, alpha included, and the raster op has no effect here.
  painter_->setCompositionMode(QPainter::CompositionMode_Source);
  painter_->fillRect(r, Qc(color));
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

COLORREF Dc::SetPixel(int x, int y, COLORREF color) {
  FlushLines();
  // The requested colour is returned, not the one the device stored.
  if (!painter_) return color;
  const Point d = LPtoDP(Point{x, y});
  if (QImage* img = DirectImage(painter_)) {
    // Points outside the image are ignored.
    if (d.x >= 0 && d.y >= 0 && d.x < img->width() && d.y < img->height())
      reinterpret_cast<QRgb*>(img->scanLine(d.y))[d.x] = Rgb32(color);
    return color;
  }
  painter_->setCompositionMode(QPainter::CompositionMode_Source);
  painter_->fillRect(QRect(d.x, d.y, 1, 1), Qc(color));
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  return color;
}

COLORREF Dc::GetPixel(int x, int y) const {
  const QImage* img = SourceImage();
  // The result has all bits set when there is no image or the point lies outside it.
  if (!img) return 0xFFFFFFFFu;
  const Point d = LPtoDP(Point{x, y});
  if (!img->valid(d.x, d.y)) return 0xFFFFFFFFu;
  return FromRgb32(img->pixel(d.x, d.y));
}

void Dc::TextOut(int x, int y, std::string_view text) {
  FlushLines();
  if (!painter_) return;
  QPainter& p = *painter_;
  const Point d = LPtoDP(Point{x, y});
  const QFont f = DeviceFont();
  const QString s = Qs(text);
  const QFontMetrics fm(f, p.device());
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The background box starts at the given point, which is the text's top-left corner. It is one
  // advance wide and one line high.
  if (bkMode_ == OPAQUE) p.fillRect(QRect(d.x, d.y, fm.horizontalAdvance(s), fm.height()), Qc(bkColor_));
  // The background is filled above; an opaque mode a dotted pen left in
  // the painter would paint over it in the painter's own background.
  p.setBackgroundMode(Qt::TransparentMode);
  p.setFont(f);
  p.setPen(Qc(textColor_));
  // drawText takes a baseline, so the ascent is added to place the text's top at d.y.
  p.drawText(QPoint(d.x, d.y + fm.ascent()), s);
}

Size Dc::GetTextExtent(std::string_view text) const {
  const QFontMetrics fm(DeviceFont(), painter_ ? painter_->device() : nullptr);
  // The text is measured in the device font and converted back to logical units. In MM_LOENGLISH
  // the height stays positive.
  return DPtoLP(Size{fm.horizontalAdvance(Qs(text)), fm.height()});
}

namespace {

// Shrinks src to at most w x h the way the platform's default stretch mode
// does on bitmaps: the pixels a shrink drops are ANDed into the one kept,
// so one-pixel dark lines on white survive. A dimension that grows keeps
// its size here; the drawing repeats its pixels.
QImage AndShrink(const QImage& src, int w, int h) {
  // The shrink runs in two passes: first columns are merged row by row into an image ow wide, then
  // rows are merged into an image oh high.
  const QImage in = src.convertToFormat(QImage::Format_RGB32);
  const int sw = in.width(), sh = in.height();
  const int ow = std::min(w, sw), oh = std::min(h, sh);
  QImage cols(ow, sh, QImage::Format_RGB32);
  for (int y = 0; y < sh; ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(in.constScanLine(y));
    auto* d = reinterpret_cast<QRgb*>(cols.scanLine(y));
    for (int x = 0; x < ow; ++x) {
      // Output column x covers source columns a to b - 1. Shrinking 5 columns to 2 gives 0 to 1
      // and 2 to 4. When nothing shrinks, each range is one pixel.
      const int a = static_cast<int>(int64_t{x} * sw / ow), b = static_cast<int>(int64_t{x + 1} * sw / ow);
      // The value starts at all ones so that ANDing keeps only bits set in every merged pixel.
      QRgb v = 0xFFFFFFFFu;
      for (int k = a; k < b; ++k) v &= s[k];
      d[x] = v;
    }
  }
  QImage out(ow, oh, QImage::Format_RGB32);
  for (int y = 0; y < oh; ++y) {
    const int a = static_cast<int>(int64_t{y} * sh / oh), b = static_cast<int>(int64_t{y + 1} * sh / oh);
    auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    std::fill(d, d + ow, 0xFFFFFFFFu);
    for (int k = a; k < b; ++k) {
      const auto* s = reinterpret_cast<const QRgb*>(cols.constScanLine(k));
      for (int x = 0; x < ow; ++x) d[x] &= s[x];
    }
  }
  return out;
}

}  // namespace

void Dc::DrawImage(const Rect& dst, const Rect& srcDev, const QImage& src) {
  FlushLines();
  // dst and srcDev are device corners in the order the caller gave them:
  // where their directions differ, the picture is mirrored.
  if (!painter_ || src.isNull()) return;
  const int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  const int sw = srcDev.right - srcDev.left, sh = srcDev.bottom - srcDev.top;
  // A zero span on either side draws nothing.
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  const QRect srcRect = Normalized(Point{srcDev.left, srcDev.top}, Point{srcDev.right, srcDev.bottom});
  QImage piece = src.copy(srcRect);  // also what makes a copy within one image safe
  if (piece.format() == QImage::Format_Mono || piece.format() == QImage::Format_MonoLSB) {
    // A monochrome source takes the text colour for its 0 bits and the
    // background colour for its 1 bits.
    piece.setColorTable({Rgb32(textColor_), Rgb32(bkColor_)});
  }
  // For example, a destination whose right is left of its left, paired with a source running
  // rightward, is mirrored horizontally.
  const bool mirrorX = (dw < 0) != (sw < 0), mirrorY = (dh < 0) != (sh < 0);
  if (mirrorX || mirrorY) piece = piece.mirrored(mirrorX, mirrorY);
  const QRect dstRect = Normalized(Point{dst.left, dst.top}, Point{dst.right, dst.bottom});
  QPainter& p = *painter_;
  // Onto a bitmap a shrink keeps the dark pixels it drops.
  if (p.device() && p.device()->devType() == QInternal::Image &&
      (dstRect.width() < piece.width() || dstRect.height() < piece.height()))
    piece = AndShrink(piece, dstRect.width(), dstRect.height());
  // Nearest-neighbour sampling makes an enlargement repeat whole pixels.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // The pixels are copied as they are, and the current raster op is not applied.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(dstRect, piece);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Dc::BitBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy) {
  if (w <= 0 || h <= 0 || src.isNull()) return;
  // Both corners are mapped, so the sign of dw and dh follows the mapping. In MM_LOENGLISH a
  // positive h maps to a negative dh.
  const Point a = LPtoDP(Point{x, y}), b = LPtoDP(Point{x + w, y + h});
  // The source is pixels: the block keeps its device size.
  const int dw = b.x - a.x, dh = b.y - a.y;
  // The source rectangle always runs forward from (sx, sy). A destination running backward mirrors
  // the picture, and the pixel count follows the device size: 100 units at 96 dpi take 96 source
  // pixels.
  DrawImage(Rect{a.x, a.y, b.x, b.y}, Rect{sx, sy, sx + std::abs(dw), sy + std::abs(dh)}, src);
}

void Dc::StretchBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw, int sh) {
  if (src.isNull()) return;
  const Point a = LPtoDP(Point{x, y}), b = LPtoDP(Point{x + w, y + h});
  // Source values are image pixels taken as given, so a negative sw or sh mirrors the picture.
  DrawImage(Rect{a.x, a.y, b.x, b.y}, Rect{sx, sy, sx + sw, sy + sh}, src);
}

void Dc::BitBlt(int x, int y, int w, int h, const Dc& src, int sx, int sy, uint32_t rop) {
  // The source area has the same logical size as the destination.
  StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

void Dc::StretchBlt(int x, int y, int w, int h, const Dc& src, int sx, int sy, int sw, int sh, uint32_t) {
  const QImage* img = src.SourceImage();
  // Only a Dc drawing on an image can act as a source. Any other source draws nothing.
  if (!img) return;
  const Point a = LPtoDP(Point{x, y}), b = LPtoDP(Point{x + w, y + h});
  // The source corners are mapped with the source Dc's own mode and origins.
  const Point sa = src.LPtoDP(Point{sx, sy}), sb = src.LPtoDP(Point{sx + sw, sy + sh});
  DrawImage(Rect{a.x, a.y, b.x, b.y}, Rect{sa.x, sa.y, sb.x, sb.y}, *img);
}

}  // namespace plat
