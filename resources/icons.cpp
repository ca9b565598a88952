/*
 * Draws every icon and toolbar pictogram with QPainter into transparent images, from vector shapes
 * on a fixed design grid. Each public drawing function makes a blank image and scales a painter so
 * the grid fills the requested pixel size: 16 x 16 for icons and 20 x 18 for toolbar buttons. It
 * then hands the painter to one of two switch tables that draw a glyph by id. Each table reports
 * whether it knew the id, and an unknown id becomes a null image. DrawToolbarStrip calls
 * DrawToolbarImage once per button and pastes each result at that button's image index.
 */
#include "resources/icons.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPolygonF>

#include <algorithm>
#include <initializer_list>

#include "resources/command_ids.h"

namespace res {
namespace {

// One small palette, so that the glyphs read as a family.
const QColor kInk(40, 40, 40);
const QColor kPaper(252, 252, 252);
const QColor kBlue(30, 90, 180);
const QColor kDarkRed(170, 30, 30);
const QColor kRed(210, 40, 40);
const QColor kGreen(30, 140, 60);
const QColor kYellow(240, 195, 70);
const QColor kLightYellow(250, 220, 120);
const QColor kGrey(140, 140, 140);
const QColor kLightGrey(205, 205, 205);
const QColor kMagenta(185, 40, 150);
const QColor kScreen(20, 45, 70);
const QColor kTraceGreen(90, 225, 120);

// Starts fully transparent, so any pixel that no glyph touches stays see-through in the finished
// image.
QImage Blank(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

// Round caps and joins soften the ends and corners of thick strokes at small sizes. The width is
// in grid units, so it scales with the painter's transform.
QPen Pen(const QColor& c, double width = 1.0) {
  QPen p(c, width);
  p.setCapStyle(Qt::RoundCap);
  p.setJoinStyle(Qt::RoundJoin);
  return p;
}

// Clears the brush first, so a fill left by an earlier helper never turns the line into a closed,
// filled shape.
void Polyline(QPainter& p, const QColor& c, double width, std::initializer_list<QPointF> pts) {
  p.setPen(Pen(c, width));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF(QList<QPointF>(pts)));
}

// Outlines with a 1-unit ink pen, so every filled shape gets the same dark edge.
void FilledPolygon(QPainter& p, const QColor& fill, std::initializer_list<QPointF> pts) {
  p.setPen(Pen(kInk));
  p.setBrush(fill);
  p.drawPolygon(QPolygonF(QList<QPointF>(pts)));
}

// A filled rectangle whose edge defaults to the same ink outline that FilledPolygon uses.
void Box(QPainter& p, const QColor& fill, const QRectF& r, const QColor& edge = kInk) {
  p.setPen(Pen(edge));
  p.setBrush(fill);
  p.drawRect(r);
}

// A sheet of paper with a folded corner.
void Sheet(QPainter& p, double x0, double y0, double x1, double y1) {
  // The top-right corner is cut 3 units in, and the fold is drawn as a small right angle over the
  // cut. For x1 = 13 and y0 = 1, the cut runs from (10, 1) to (13, 4).
  FilledPolygon(p, kPaper, {{x0, y0}, {x1 - 3, y0}, {x1, y0 + 3}, {x1, y1}, {x0, y1}});
  Polyline(p, kInk, 1, {{x1 - 3, y0}, {x1 - 3, y0 + 3}, {x1, y0 + 3}});
}

// d is the radius divided by the square root of 2, which puts the handle's start on the rim at 45
// degrees down-right; radius 4 gives d of about 2.83. The handle is drawn before the lens, so the
// filled lens hides its inner end.
void Magnifier(QPainter& p, QPointF centre, double radius, double handle) {
  const double d = radius * 0.7071;
  Polyline(p, kInk, 2.5, {{centre.x() + d, centre.y() + d}, {centre.x() + d + handle, centre.y() + d + handle}});
  p.setPen(Pen(kInk, 1.5));
  p.setBrush(QColor(220, 235, 250));
  p.drawEllipse(centre, radius, radius);
}

// Horizontal double arrow on the 20 x 18 grid, outward (zoom in) or inward
// (zoom out); rotated a quarter turn for the vertical axis.
void AxisArrows(QPainter& p, bool zoomIn, bool vertical) {
  // The save and restore pair keeps the quarter turn from leaking into whatever the caller draws
  // next. Translating to the grid centre (10, 9), rotating and translating back turns the glyph
  // about that centre rather than about the origin.
  p.save();
  if (vertical) {
    p.translate(10, 9);
    p.rotate(90);
    p.translate(-10, -9);
  }
  const QColor c = zoomIn ? kBlue : kDarkRed;
  p.setPen(Pen(c, 1));
  p.setBrush(c);
  // Zoom in draws one shaft with a head at each end pointing outward. Zoom out draws two short
  // stubs whose heads point inward at the centre, with an ink bar at x = 10 between them.
  if (zoomIn) {
    Polyline(p, c, 2, {{6, 9}, {14, 9}});
    p.setPen(Pen(c, 1));
    p.drawPolygon(QPolygonF({{3, 9}, {7, 5}, {7, 13}}));
    p.drawPolygon(QPolygonF({{17, 9}, {13, 5}, {13, 13}}));
  } else {
    Polyline(p, c, 2, {{3, 9}, {6, 9}});
    Polyline(p, c, 2, {{14, 9}, {17, 9}});
    p.setPen(Pen(c, 1));
    p.drawPolygon(QPolygonF({{9, 9}, {6, 5}, {6, 13}}));
    p.drawPolygon(QPolygonF({{11, 9}, {14, 5}, {14, 13}}));
    Polyline(p, kInk, 1, {{10, 3}, {10, 15}});
  }
  p.restore();
}

// A digit 1..4 as seven-segment strokes, so that no font is needed.
void Digit(QPainter& p, int n) {
  // Segment ends on the grid: the left and right columns sit at x 7 and 13, and the top, middle
  // and bottom rows at y 3, 9 and 15.
  const double l = 7, r = 13, t = 3, m = 9, b = 15;
  p.setPen(Pen(kInk, 2));
  auto seg = [&](double x0, double y0, double x1, double y1) { p.drawLine(QPointF(x0, y0), QPointF(x1, y1)); };
  switch (n) {
    case 1:
      seg(r, t, r, b);
      seg(r - 3, t + 2, r, t);
      break;
    case 2:
      seg(l, t, r, t);
      seg(r, t, r, m);
      seg(r, m, l, m);
      seg(l, m, l, b);
      seg(l, b, r, b);
      break;
    case 3:
      seg(l, t, r, t);
      seg(r, t, r, b);
      seg(l, m, r, m);
      seg(l, b, r, b);
      break;
    // Any n other than 1, 2 or 3 draws a 4.
    default:
      seg(l, t, l, m);
      seg(l, m, r, m);
      seg(r, t, r, b);
      break;
  }
}

// Toolbar pictograms on a 20 x 18 grid.
bool DrawToolbarGlyph(QPainter& p, int commandId) {
  // Returns false and draws nothing for a command that has no pictogram; DrawToolbarImage turns
  // that result into a null image.
  switch (commandId) {
    case ID_FILE_OPEN:
      FilledPolygon(p, kYellow, {{2, 4}, {7, 4}, {8, 6}, {15, 6}, {15, 15}, {2, 15}});
      FilledPolygon(p, kLightYellow, {{5, 9}, {18, 9}, {15, 15}, {2, 15}});
      return true;
    case ID_FILE_CLOSE_TRACE:
      Sheet(p, 3, 1, 13, 16);
      Polyline(p, kGrey, 1, {{4.5, 5}, {8, 7}, {9, 4}, {10, 9}, {12, 10}});
      Polyline(p, kRed, 2, {{10, 10}, {17, 16}});
      Polyline(p, kRed, 2, {{17, 10}, {10, 16}});
      return true;
    case ID_FILE_SAVE:
      FilledPolygon(p, kBlue, {{3, 2}, {15, 2}, {17, 4}, {17, 16}, {3, 16}});
      Box(p, kPaper, QRectF(6, 2, 8, 5));
      Box(p, kLightGrey, QRectF(7, 11, 6, 5));
      return true;
    case ID_FILE_PRINT_PREVIEW_TRACE:
      Sheet(p, 3, 1, 13, 16);
      Magnifier(p, QPointF(11, 9), 4, 3.5);
      return true;
    case ID_FILE_PRINT_TRACE:
      // The paper in the feed, then the printer body over it, then the printed sheet in front; the
      // green dot sits on the body.
      Box(p, kPaper, QRectF(6, 2, 8, 6));
      Box(p, kLightGrey, QRectF(2, 7, 16, 6));
      Box(p, kPaper, QRectF(5, 11, 10, 5));
      p.setPen(Qt::NoPen);
      p.setBrush(kGreen);
      p.drawEllipse(QPointF(15.5, 9), 1, 1);
      return true;
    case ID_EDIT_TRACE_INFO:
      Sheet(p, 3, 1, 13, 16);
      Polyline(p, kGrey, 1, {{5, 6}, {10, 6}});
      Polyline(p, kGrey, 1, {{5, 9}, {10, 9}});
      Polyline(p, kGrey, 1, {{5, 12}, {8, 12}});
      Polyline(p, kInk, 3.5, {{9.5, 15.5}, {17, 8}});
      Polyline(p, kYellow, 2, {{10.5, 14.5}, {17, 8}});
      return true;
    case ID_VIEW_ZOOM_OUT:
      Magnifier(p, QPointF(8, 7), 5, 5);
      Polyline(p, kInk, 1.5, {{5.5, 7}, {10.5, 7}});
      return true;
    case ID_VIEW_FULL_TRACE:
      Box(p, kPaper, QRectF(2, 2, 16, 14));
      Polyline(p, kBlue, 1.5, {{3, 4}, {8, 7}, {9, 4}, {10, 9}, {15, 12}, {16, 15}});
      return true;
    case ID_VIEW_ZOOM_IN_H:
      AxisArrows(p, true, false);
      return true;
    case ID_VIEW_ZOOM_OUT_H:
      AxisArrows(p, false, false);
      return true;
    case ID_VIEW_ZOOM_IN_V:
      AxisArrows(p, true, true);
      return true;
    case ID_VIEW_ZOOM_OUT_V:
      AxisArrows(p, false, true);
      return true;
    case ID_VIEW_INSERTION_LOSS:
      // The two fitted lines, before and after a loss step, extended past it.
      Polyline(p, kGrey, 1, {{9, 7.5}, {15, 10.5}});
      Polyline(p, kGrey, 1, {{4, 9.5}, {10, 12.5}});
      Polyline(p, kBlue, 1.5, {{2, 4}, {9, 7.5}, {10, 12.5}, {18, 16.5}});
      p.setPen(Qt::NoPen);
      p.setBrush(kRed);
      for (QPointF pt : {QPointF(3, 4.5), QPointF(8, 7), QPointF(12, 13.5), QPointF(16, 15.5)})
        p.drawRect(QRectF(pt.x() - 1, pt.y() - 1, 2, 2));
      return true;
    case ID_VIEW_REFLECTANCE:
      Polyline(p, kBlue, 1.5, {{2, 6}, {8, 9}, {10, 2}, {11, 11}, {18, 14}});
      p.setPen(Qt::NoPen);
      p.setBrush(kRed);
      for (QPointF pt : {QPointF(3, 6.5), QPointF(7, 8.5), QPointF(10, 2)})
        p.drawRect(QRectF(pt.x() - 1, pt.y() - 1, 2, 2));
      return true;
    case ID_VIEW_LOCK_MARKERS:
      Polyline(p, kRed, 1.5, {{4, 2}, {4, 16}});
      Polyline(p, kBlue, 1.5, {{16, 2}, {16, 16}});
      Polyline(p, kInk, 1, {{4, 11}, {16, 11}});
      p.setPen(Pen(kInk, 1.5));
      p.setBrush(Qt::NoBrush);
      // Arc angles are in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse.
      // That half forms the shackle above the yellow lock body.
      p.drawArc(QRectF(8, 4, 4, 6), 0, 180 * 16);
      Box(p, kYellow, QRectF(7, 7, 6, 5));
      return true;
    case ID_APP_ABOUT:
      p.setPen(Pen(kInk));
      p.setBrush(kBlue);
      p.drawEllipse(QPointF(10, 9), 7, 7);
      p.setPen(Qt::NoPen);
      p.setBrush(kPaper);
      p.drawEllipse(QPointF(10, 5.5), 1.3, 1.3);
      p.drawRect(QRectF(9, 8, 2, 5.5));
      return true;
    case ID_TRACE_SELECT_1:
    case ID_TRACE_SELECT_2:
    case ID_TRACE_SELECT_3:
    case ID_TRACE_SELECT_4:
      // The digit is the command's offset from ID_TRACE_SELECT_1 plus one, so ID_TRACE_SELECT_1
      // draws a 1.
      Digit(p, commandId - ID_TRACE_SELECT_1 + 1);
      return true;
    default:
      return false;
  }
}

// A trace falling from the top left, with one reflection and the noisy
// fibre end, on a 16 x 16 grid.
void TraceCurve(QPainter& p, const QColor& c, double width) {
  Polyline(p, c, width, {{2, 4}, {6, 6}, {7, 3}, {8, 7.5}, {11, 9}, {12, 12}, {13, 10.5}, {14, 13}});
}

// Icons on a 16 x 16 grid.
bool DrawIconGlyph(QPainter& p, int iconId) {
  // The same contract as DrawToolbarGlyph, for icon ids: false and nothing drawn for an id without
  // a case.
  switch (iconId) {
    case IDI_MAINFRAME:
    case IDI_ABOUT:
      p.setPen(Pen(kInk));
      p.setBrush(kScreen);
      p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2, 2);
      Polyline(p, QColor(60, 90, 120), 0.5, {{1, 8}, {15, 8}});
      Polyline(p, QColor(60, 90, 120), 0.5, {{8, 1}, {8, 15}});
      TraceCurve(p, kTraceGreen, 1.2);
      return true;
    case IDI_TRACE_WINDOW:
      Sheet(p, 2, 0.5, 14, 15.5);
      TraceCurve(p, kBlue, 1.2);
      return true;
    case IDI_EVENT_START:
      Polyline(p, kInk, 1.5, {{4, 2}, {4, 14}});
      FilledPolygon(p, kGreen, {{4.5, 2}, {13, 5}, {4.5, 8}});
      return true;
    case IDI_EVENT_END:
      Polyline(p, kInk, 1.2, {{1, 4}, {9, 8}, {10, 14}, {11, 12}, {12, 14}, {13, 13}, {15, 14}});
      Polyline(p, kRed, 2, {{9, 2}, {9, 15}});
      return true;
    case IDI_EVENT_REFLECTIVE:
      Polyline(p, kMagenta, 1.8, {{1, 12}, {6, 12}, {8, 2}, {10, 12}, {15, 12}});
      return true;
    case IDI_EVENT_NONREFLECTIVE:
      Polyline(p, kBlue, 1.8, {{1, 5}, {7, 5}, {9, 11}, {15, 11}});
      return true;
    case IDI_MARK_DOT:
      p.setPen(Pen(kInk));
      p.setBrush(kGrey);
      p.drawEllipse(QPointF(8, 8), 3, 3);
      return true;
    case IDI_MARK_RING:
      p.setPen(Pen(kBlue, 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(8, 8), 5, 5);
      return true;
    case IDI_MARK_DIAMOND:
      FilledPolygon(p, kYellow, {{8, 2}, {14, 8}, {8, 14}, {2, 8}});
      return true;
    case IDI_MARK_CROSS:
      Polyline(p, kInk, 2, {{8, 3}, {8, 13}});
      Polyline(p, kInk, 2, {{3, 8}, {13, 8}});
      return true;
    case IDI_MARK_SQUARE:
      p.setPen(Pen(kGreen, 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(3, 3, 10, 10));
      return true;
    case IDI_MARK_TRIANGLE:
      FilledPolygon(p, kLightGrey, {{8, 2}, {14, 13}, {2, 13}});
      return true;
    default:
      return false;
  }
}

}  // namespace

// Holds exactly the ids that DrawIconGlyph has a case for, so DrawIcon gives a non-null image for
// each of them at any size of 1 or more. The list is built once, on the first call, and shared by
// reference.
const std::vector<int>& IconIds() {
  static const std::vector<int> ids = {IDI_MAINFRAME,   IDI_ABOUT,      IDI_EVENT_REFLECTIVE,
                                       IDI_EVENT_START, IDI_EVENT_NONREFLECTIVE, IDI_EVENT_END,
                                       IDI_MARK_RING,   IDI_MARK_DIAMOND, IDI_MARK_CROSS,
                                       IDI_MARK_SQUARE, IDI_MARK_DOT,   IDI_MARK_TRIANGLE,
                                       IDI_TRACE_WINDOW};
  return ids;
}

// A size of 32 scales the painter by 2, so the 16-unit grid fills the image. The painter is ended
// before the image is returned. For an unknown id, the still blank image is dropped in favour of a
// null one.
QImage DrawIcon(int iconId, int size) {
  if (size < 1) return {};
  QImage img = Blank(size, size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 16.0, size / 16.0);
  const bool known = DrawIconGlyph(p, iconId);
  p.end();
  return known ? img : QImage();
}

QImage DrawToolbarImage(int commandId, int width, int height) {
  if (width < 1 || height < 1) return {};
  QImage img = Blank(width, height);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(width / 20.0, height / 18.0);
  const bool known = DrawToolbarGlyph(p, commandId);
  p.end();
  return known ? img : QImage();
}

QImage DrawToolbarStrip(const plat::ToolbarResource& bar) {
  int images = 0;
  // The strip is as wide as the highest image index plus one. Separators carry index -1 and so
  // never widen it; with indices 0 to 15 the strip holds 16 cells.
  for (const plat::ToolbarButton& b : bar.buttons) images = std::max(images, b.image + 1);
  if (images == 0 || bar.buttonWidth < 1 || bar.buttonHeight < 1) return {};
  QImage strip = Blank(images * bar.buttonWidth, bar.buttonHeight);
  QPainter p(&strip);
  for (const plat::ToolbarButton& b : bar.buttons) {
    // Skips separators (id 0) and buttons without an image index. A command with no pictogram
    // leaves its cell transparent.
    if (b.id == 0 || b.image < 0) continue;
    QImage one = DrawToolbarImage(b.id, bar.buttonWidth, bar.buttonHeight);
    // Each button's image lands at x = image * buttonWidth; image 3 on a 20-pixel bar starts at x
    // 60.
    if (!one.isNull()) p.drawImage(b.image * bar.buttonWidth, 0, one);
  }
  p.end();
  return strip;
}

}  // namespace res
