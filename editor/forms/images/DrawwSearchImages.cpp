// Draws the four pictures of the extended search window into this folder:
// the ascending and the descending sort mark, the favourites and the profile
// icon. The pictures are our own; run this again after changing them:
//   g++ -std=c++20 -fPIC DrawwSearchImages.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/DrawwSearchImages &&
//   /tmp/DrawwSearchImages .
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "DrawKit.h"

namespace {

// A sort mark: a small triangle pointing up (ascending) or down.
void SortMark(QPainter& p, bool up) {
  QPainterPath path;
  if (up) {
    path.moveTo(8, 4.5);
    path.lineTo(12.5, 11);
    path.lineTo(3.5, 11);
  } else {
    path.moveTo(3.5, 5);
    path.lineTo(12.5, 5);
    path.lineTo(8, 11.5);
  }
  path.closeSubpath();
  p.setPen(Pen(QColor(60, 90, 140)));
  p.setBrush(QColor(110, 150, 210));
  p.drawPath(path);
}

// A profile: a sheet with ticked lines.
void Profile(QPainter& p) {
  p.setPen(Pen(QColor(70, 90, 130)));
  p.setBrush(QColor(225, 238, 255));
  p.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 1.5, 1.5);
  for (int i = 0; i < 3; ++i) {
    const double y = 5 + i * 3.2;
    p.setPen(Pen(QColor(40, 100, 200), 1.4));
    p.drawLine(QPointF(7, y), QPointF(11.5, y));
    p.setPen(Pen(QColor(40, 160, 60), 1.4));
    p.drawLine(QPointF(4, y - 0.6), QPointF(4.8, y + 0.4));
    p.drawLine(QPointF(4.8, y + 0.4), QPointF(5.9, y - 1.2));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QImage strip(64, 16, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing);
  SortMark(p, true);  // 0 ascending
  p.translate(16, 0);
  SortMark(p, false);  // 1 descending
  p.translate(16, 0);
  Star(p, {8, 8.5}, 7.3, QColor(240, 190, 30));  // 2 favourites
  p.translate(16, 0);
  Profile(p);  // 3 profile
  p.end();
  return strip.save(dir + "/wSearchImageList1.png") ? 0 : 1;
}
