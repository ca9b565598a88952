#include "platform/resource_image.h"

#include <QPainter>
#include <QPolygon>
#include <map>

namespace plat {

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;

QImage Blank(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(kWhite);
  return img;
}

void Fill(QPainter& p, const QPolygon& poly, QColor c) {
  p.setPen(c);
  p.setBrush(c);
  p.drawPolygon(poly);
}

// The event symbols stand on their sample: a stem at the centre column
// (x 6) from the top down to the base line at the bottom row.
void Stem(QPainter& p, QColor c) {
  p.setPen(c);
  p.drawLine(6, 0, 6, 15);
  p.drawLine(1, 15, 11, 15);
}

QImage Draw(int id) {
  switch (id) {
    case 177: {  // start: a green flag pointing into the fibre
      QImage img = Blank(12, 16);
      QPainter p(&img);
      const QColor green(0, 150, 0);
      Stem(p, green);
      Fill(p, QPolygon({QPoint(6, 1), QPoint(11, 4), QPoint(6, 7)}), green);
      return img;
    }
    case 178: {  // end: a red flag pointing back, with a bar across the stem
      QImage img = Blank(12, 16);
      QPainter p(&img);
      const QColor red(200, 0, 0);
      Stem(p, red);
      Fill(p, QPolygon({QPoint(6, 1), QPoint(1, 4), QPoint(6, 7)}), red);
      p.drawLine(3, 10, 9, 10);
      return img;
    }
    case 179: {  // reflective: a blue spike
      QImage img = Blank(12, 16);
      QPainter p(&img);
      const QColor blue(0, 0, 200);
      p.setPen(blue);
      p.drawLine(1, 15, 11, 15);
      Fill(p, QPolygon({QPoint(6, 2), QPoint(9, 14), QPoint(3, 14)}), blue);
      return img;
    }
    case 181: {  // non-reflective and others: a step down
      QImage img = Blank(12, 16);
      QPainter p(&img);
      const QColor blue(0, 0, 200);
      p.setPen(blue);
      p.drawLine(1, 15, 11, 15);
      p.drawLine(1, 4, 6, 4);
      p.drawLine(6, 4, 6, 11);
      p.drawLine(6, 11, 11, 11);
      p.drawLine(1, 5, 6, 5);
      p.drawLine(7, 10, 11, 10);
      return img;
    }
    case 229: {  // report mark, reflective: a black spike
      QImage img = Blank(10, 13);
      QPainter p(&img);
      p.setPen(kBlack);
      p.drawLine(0, 12, 9, 12);
      Fill(p, QPolygon({QPoint(5, 1), QPoint(8, 11), QPoint(2, 11)}), QColor(kBlack));
      return img;
    }
    case 230: {  // report mark, non-reflective: a black step down
      QImage img = Blank(10, 13);
      QPainter p(&img);
      p.setPen(kBlack);
      p.drawLine(0, 12, 9, 12);
      p.drawLine(0, 3, 4, 3);
      p.drawLine(4, 3, 4, 9);
      p.drawLine(4, 9, 9, 9);
      return img;
    }
    case 240: {  // over limit: a red warning triangle with a white mark
      QImage img = Blank(18, 20);
      QPainter p(&img);
      Fill(p, QPolygon({QPoint(9, 1), QPoint(17, 18), QPoint(1, 18)}), QColor(220, 0, 0));
      p.setPen(kWhite);
      p.drawLine(9, 6, 9, 12);
      p.drawPoint(9, 15);
      return img;
    }
    default:
      return {};
  }
}

}  // namespace

QImage ResourceImage(int id) {
  // Drawn once; handed out as shared copies.
  static const std::map<int, QImage> images = [] {
    std::map<int, QImage> m;
    for (int i : {177, 178, 179, 181, 240}) m.emplace(i, Draw(i));
    // The report marks are monochrome: black bits 0, white bits 1.
    for (int i : {229, 230}) m.emplace(i, Draw(i).convertToFormat(QImage::Format_Mono, {0xFF000000u, 0xFFFFFFFFu}));
    return m;
  }();
  const auto it = images.find(id);
  return it == images.end() ? QImage() : it->second;
}

}  // namespace plat
