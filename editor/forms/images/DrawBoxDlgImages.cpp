// Draws the two row pictures of the list style dialog's preview into this
// folder. The pictures are our own; run this again after changing them:
//   g++ -std=c++20 -fPIC DrawBoxDlgImages.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/DrawBoxDlgImages &&
//   /tmp/DrawBoxDlgImages .
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// A sheet with three text lines: what a row of a list stands for.
void Sheet(QPainter& p, const QColor& paper, const QColor& lines, const QColor& edge) {
  QPainterPath path;
  path.moveTo(3.5, 1.5);
  path.lineTo(10, 1.5);
  path.lineTo(12.5, 4);
  path.lineTo(12.5, 14.5);
  path.lineTo(3.5, 14.5);
  path.closeSubpath();
  p.setPen(QPen(edge, 1.0));
  p.setBrush(paper);
  p.drawPath(path);
  p.setPen(QPen(lines, 1.2, Qt::SolidLine, Qt::RoundCap));
  for (double y : {6.0, 8.5, 11.0}) p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QImage strip(32, 16, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing);
  Sheet(p, QColor(255, 255, 255), QColor(120, 150, 200), QColor(90, 90, 90));
  p.translate(16, 0);
  // The selected row's: light on the dark selection colour.
  Sheet(p, QColor(255, 240, 150), QColor(200, 120, 20), QColor(255, 255, 255));
  p.end();
  return strip.save(dir + "/BoxDlgImageList1.png") ? 0 : 1;
}
