#include "platform/dc.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace plat {

namespace {

QColor Qc(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

QString Qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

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

bool IsThinSolid(const Pen& p) { return p.style == PS_SOLID && p.width <= 1; }

// The pixels of a line from a to b without b itself (Bresenham).
std::vector<QPoint> LinePixels(Point a, Point b) {
  std::vector<QPoint> out;
  int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  int x = a.x, y = a.y;
  while (x != b.x || y != b.y) {
    out.emplace_back(x, y);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return out;
}

}  // namespace

LogFont DefaultGuiFont() { return LogFont{}; }

QFont QtFont(const LogFont& lf) {
  QFont f = lf.faceName.empty() ? QGuiApplication::font() : QFont(QString::fromStdString(lf.faceName));
  f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight == 0 ? FW_NORMAL : lf.weight, 1, 1000)));
  f.setItalic(lf.italic);
  f.setUnderline(lf.underline);
  const int h = lf.height == 0 ? -13 : lf.height;
  if (h < 0) {
    f.setPixelSize(-h);
  } else {
    // A cell height: the largest character height whose cell fits.
    int px = h;
    f.setPixelSize(px);
    while (px > 1 && QFontMetrics(f).height() > h) f.setPixelSize(--px);
  }
  return f;
}

Dc::Dc(QPaintDevice* device) : own_(std::make_unique<QPainter>(device)), painter_(own_.get()) {}

Dc::Dc(QPainter* painter) : painter_(painter) {}

Dc::~Dc() {
  if (own_) own_->end();
}

Pen Dc::SelectPen(const Pen& pen) { return std::exchange(pen_, pen); }
Brush Dc::SelectBrush(const Brush& brush) { return std::exchange(brush_, brush); }
LogFont Dc::SelectFont(const LogFont& font) { return std::exchange(font_, font); }
COLORREF Dc::SetTextColor(COLORREF c) { return std::exchange(textColor_, c); }
COLORREF Dc::SetBkColor(COLORREF c) { return std::exchange(bkColor_, c); }
int Dc::SetBkMode(int mode) { return std::exchange(bkMode_, mode); }
int Dc::SetROP2(int mode) { return std::exchange(rop2_, mode); }

Point Dc::MoveTo(int x, int y) { return std::exchange(pos_, Point{x, y}); }

void Dc::PreparePenDrawing() {
  QPainter& p = *painter_;
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setCompositionMode(rop2_ == R2_NOT ? QPainter::RasterOp_NotDestination : QPainter::CompositionMode_SourceOver);
  p.setBackground(Qc(bkColor_));
  p.setBackgroundMode(bkMode_ == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
  QPen pen(Qc(pen_.color));
  pen.setStyle(PenStyle(pen_.style));
  pen.setWidth(pen_.width <= 1 ? 0 : pen_.width);  // 0: cosmetic, one pixel
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
  p.setBrush(QtBrush(brush_));
}

void Dc::LineTo(int x, int y) {
  const Point to{x, y};
  PreparePenDrawing();
  if (pen_.style != PS_NULL) {
    if (IsThinSolid(pen_)) {
      const std::vector<QPoint> pts = LinePixels(pos_, to);
      if (!pts.empty()) painter_->drawPoints(pts.data(), static_cast<int>(pts.size()));
    } else {
      painter_->drawLine(pos_.x, pos_.y, x, y);
    }
  }
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  pos_ = to;
}

void Dc::Rectangle(int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right - left < 1 || bottom - top < 1) return;
  PreparePenDrawing();
  QPainter& p = *painter_;
  if (IsThinSolid(pen_)) {
    // Inside first, then each outline pixel exactly once, so that an
    // inverting outline drawn twice leaves no trace.
    p.setPen(Qt::NoPen);
    if (right - left > 2 && bottom - top > 2) p.drawRect(QRect(left + 1, top + 1, right - left - 2, bottom - top - 2));
    std::vector<QPoint> pts;
    for (int xx = left; xx < right; ++xx) pts.emplace_back(xx, top);
    if (bottom - top > 1) {
      for (int xx = left; xx < right; ++xx) pts.emplace_back(xx, bottom - 1);
    }
    for (int yy = top + 1; yy < bottom - 1; ++yy) {
      pts.emplace_back(left, yy);
      if (right - left > 1) pts.emplace_back(right - 1, yy);
    }
    QPen outline(Qc(pen_.color));
    outline.setWidth(0);
    p.setPen(outline);
    p.drawPoints(pts.data(), static_cast<int>(pts.size()));
  } else {
    p.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
  }
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Dc::FillRect(const Rect& rect, const Brush& brush) {
  if (rect.IsRectEmpty() || brush.kind == Brush::Kind::Null) return;
  QPainter& p = *painter_;
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setBackground(Qc(bkColor_));
  p.setBackgroundMode(bkMode_ == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
  p.setPen(Qt::NoPen);
  p.setBrush(QtBrush(brush));
  p.drawRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
}

void Dc::TextOut(int x, int y, std::string_view text) {
  QPainter& p = *painter_;
  const QFont f = QtFont(font_);
  const QString s = Qs(text);
  const QFontMetrics fm(f, p.device());
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (bkMode_ == OPAQUE) p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), Qc(bkColor_));
  p.setFont(f);
  p.setPen(Qc(textColor_));
  p.drawText(QPoint(x, y + fm.ascent()), s);
}

Size Dc::GetTextExtent(std::string_view text) const {
  const QFontMetrics fm(QtFont(font_), painter_->device());
  return Size{fm.horizontalAdvance(Qs(text)), fm.height()};
}

void Dc::BitBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy) {
  if (w <= 0 || h <= 0 || src.isNull()) return;
  QPainter& p = *painter_;
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QRect(x, y, w, h), src, QRect(sx, sy, w, h));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace plat
