// Draws the editor's built-in pictures into this folder. The pictures are our
// own; run this again after changing a drawing:
//   g++ -std=c++20 -fPIC DrawImages.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/DrawImages && /tmp/DrawImages .
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <functional>
#include <vector>

#include "DrawKit.h"

namespace {

using Draw = std::function<void(QPainter&)>;

// The shared palette; several shapes derive their outlines and shaded faces from a fill through
// darker() and lighter() rather than from colours of their own.
const QColor kInk(40, 40, 40);
const QColor kPaper(255, 255, 255);
const QColor kGold(240, 190, 30);
const QColor kFolder(232, 184, 72);
const QColor kBlue(40, 100, 200);
const QColor kRed(210, 40, 40);
const QColor kGreen(40, 160, 60);

// Draws a sheet filling r with its top-right corner cut by `fold`, then, if `lines`, ruled lines
// every 2.5 px from 4.5 below the top while they stay more than 1.5 above the bottom. For the copy
// picture's Page {1.5, 1.5, 8.5, 10} the bottom is 11.5, so lines fall at y 6 and 8.5 only.
void Page(QPainter& p, QRectF r, const QColor& fill = kPaper, bool lines = true) {
  const double fold = 3.5;
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(Pen(QColor(90, 90, 90)));
  p.setBrush(fill);
  p.drawPath(path);
  // The outline only cuts the corner diagonally; these two strokes add the flap's vertical and
  // horizontal edges so the corner reads as folded down.
  p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
  p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
  if (lines) {
    p.setPen(Pen(QColor(120, 150, 200)));
    for (double y = r.top() + 4.5; y < r.bottom() - 1.5; y += 2.5)
      p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
  }
}

// Draws a folder in r: a back in fill.darker(115) with a tab rising 2 px over the left 40 to 50%
// of the width, then a front in `fill`. Closed, the front starts 4 px below the top; open, its top
// edge runs 5 px down from 2.5 px in to 1 px past the right edge, and its foot stops 1.5 px short
// of it.
void Folder(QPainter& p, QRectF r, const QColor& fill = kFolder, bool open = false) {
  p.setPen(Pen(fill.darker(170)));
  p.setBrush(fill.darker(115));
  QPainterPath back;
  back.moveTo(r.left(), r.bottom());
  back.lineTo(r.left(), r.top());
  back.lineTo(r.left() + r.width() * 0.4, r.top());
  back.lineTo(r.left() + r.width() * 0.5, r.top() + 2);
  back.lineTo(r.right(), r.top() + 2);
  back.lineTo(r.right(), r.bottom());
  back.closeSubpath();
  p.drawPath(back);
  p.setBrush(fill);
  QPainterPath front;
  if (open) {
    front.moveTo(r.left(), r.bottom());
    front.lineTo(r.left() + 2.5, r.top() + 5);
    front.lineTo(r.right() + 1, r.top() + 5);
    front.lineTo(r.right() - 1.5, r.bottom());
  } else {
    front.moveTo(r.left(), r.bottom());
    front.lineTo(r.left(), r.top() + 4);
    front.lineTo(r.right(), r.top() + 4);
    front.lineTo(r.right(), r.bottom());
  }
  front.closeSubpath();
  p.drawPath(front);
}

// Draws the X twice, first in white 1.6 px wider, then in red on top, leaving a 0.8 px white rim
// on each side so it stays readable over whatever was drawn before.
void Cross(QPainter& p, QPointF c, double r, double w = 2.2) {
  p.setPen(Pen(Qt::white, w + 1.6));
  p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
  p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
  p.setPen(Pen(kRed, w));
  p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
  p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

// The tick goes from (0, s/2) to (0.38s, 0.88s) and up to (s, 0), rimmed in white as in Cross; for
// the done picture, s = 12 at (2, 3) gives (2, 9), (6.56, 13.56) and (14, 3).
void Check(QPainter& p, QPointF o, double s, const QColor& c = kGreen, double w = 2.2) {
  QPainterPath path;
  path.moveTo(o + QPointF(0, s * 0.5));
  path.lineTo(o + QPointF(s * 0.38, s * 0.88));
  path.lineTo(o + QPointF(s, 0));
  // Without clearing the brush, the open path would be filled as a triangle with whatever brush
  // the painter last held.
  p.setBrush(Qt::NoBrush);
  p.setPen(Pen(Qt::white, w + 1.6));
  p.drawPath(path);
  p.setPen(Pen(c, w));
  p.drawPath(path);
}

// The head's tip sits 1.5 px past `to` and its base 3.5 px back along the unit direction u, 3.5 px
// to each side along the normal n. The move picture's arrow {6, 11} to {13.5, 11} has u = (1, 0),
// so the head spans (15, 11), (10, 14.5) and (10, 7.5).
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c, double w = 2.0) {
  p.setPen(Pen(c, w));
  p.drawLine(from, to);
  const QPointF d = to - from;
  const double len = std::hypot(d.x(), d.y());
  const QPointF u = d / len, n(-u.y(), u.x());
  QPainterPath head;
  head.moveTo(to + u * 1.5);
  head.lineTo(to - u * 3.5 + n * 3.5);
  head.lineTo(to - u * 3.5 - n * 3.5);
  head.closeSubpath();
  p.setPen(Pen(c, 1));
  p.setBrush(c);
  p.drawPath(head);
}

void Magnifier(QPainter& p, QPointF c, double r) {
  // The handle comes first so the lens, drawn after it, covers its inner end; it runs down-right
  // from 0.7r to 1.9r off the centre.
  p.setPen(Pen(QColor(110, 80, 40), 3.2));
  p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.9, r * 1.9));
  p.setPen(Pen(QColor(60, 60, 60), 1.6));
  QRadialGradient g(c - QPointF(r / 3, r / 3), r * 1.2);
  g.setColorAt(0, QColor(235, 248, 255));
  g.setColorAt(1, QColor(140, 190, 230));
  p.setBrush(g);
  p.drawEllipse(c, r, r);
}

// The outline takes teeth*4 = 32 points 11.25° apart: of every four, two sit on r and two on
// 0.72r, so each tooth spans 45° with a flat top and root. Subtracting the 0.3r hole leaves the
// centre transparent rather than painted.
void Gear(QPainter& p, QPointF c, double r, const QColor& fill) {
  QPainterPath path;
  const int teeth = 8;
  for (int i = 0; i < teeth * 4; ++i) {
    const double a = i * M_PI * 2 / (teeth * 4);
    const double rr = (i % 4 < 2) ? r : r * 0.72;
    const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
    i ? path.lineTo(pt) : path.moveTo(pt);
  }
  path.closeSubpath();
  QPainterPath hole;
  hole.addEllipse(c, r * 0.3, r * 0.3);
  p.setPen(Pen(fill.darker(170)));
  p.setBrush(fill);
  p.drawPath(path.subtracted(hole));
}

void Brackets(QPainter& p, QRectF r, const QColor& c) {
  p.setPen(Pen(c, 1.8));
  p.setBrush(Qt::NoBrush);
  QPainterPath path;
  path.moveTo(r.left() + 3, r.top());
  path.lineTo(r.left(), r.top());
  path.lineTo(r.left(), r.bottom());
  path.lineTo(r.left() + 3, r.bottom());
  path.moveTo(r.right() - 3, r.top());
  path.lineTo(r.right(), r.top());
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.right() - 3, r.bottom());
  p.drawPath(path);
}

// The shaft is stroked dark at 2.6 px and then in `fill` at 1.4 px on top, which gives it a 0.6 px
// outline on each side; the two bits hang 3 and 3.5 px below it.
void Key(QPainter& p, QPointF c, const QColor& fill) {
  p.setPen(Pen(fill.darker(170)));
  p.setBrush(fill);
  p.drawEllipse(c + QPointF(-4.5, 0), 3.5, 3.5);
  p.setBrush(Qt::white);
  p.drawEllipse(c + QPointF(-5.2, 0), 1.1, 1.1);
  p.setPen(Pen(fill.darker(170), 2.6));
  p.drawLine(c + QPointF(-1.2, 0), c + QPointF(6.5, 0));
  p.setPen(Pen(fill, 1.4));
  p.drawLine(c + QPointF(-1.2, 0), c + QPointF(6.5, 0));
  p.setPen(Pen(fill.darker(170), 1.6));
  p.drawLine(c + QPointF(4, 0), c + QPointF(4, 3));
  p.drawLine(c + QPointF(6.3, 0), c + QPointF(6.3, 3.5));
}

// Over the body, whose top-right corner is clipped by 2.5 px, go a grey shutter across the top
// 35%, inset 3 px at the left and 4 at the right, and a white label over the lower 45%.
void Disk(QPainter& p, QRectF r, const QColor& fill) {
  p.setPen(Pen(fill.darker(170)));
  p.setBrush(fill);
  QPainterPath path;
  path.moveTo(r.topLeft());
  path.lineTo(r.right() - 2.5, r.top());
  path.lineTo(r.right(), r.top() + 2.5);
  path.lineTo(r.bottomRight());
  path.lineTo(r.bottomLeft());
  path.closeSubpath();
  p.drawPath(path);
  p.setBrush(QColor(230, 230, 230));
  p.drawRect(QRectF(r.left() + 3, r.top(), r.width() - 7, r.height() * 0.35));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(r.left() + 2.5, r.top() + r.height() * 0.55, r.width() - 5, r.height() * 0.45 - 0.5));
}

// The pencil is drawn in its own frame, tip at the origin and body along +x, then turned by -45°
// so the body runs up and to the right from `tip`; save() and restore() keep that frame from
// reaching later drawings. With len = 15 the cone covers x 0 to 4, the body 4 to 13 and the end 13
// to 15.
void Pencil(QPainter& p, QPointF tip, double len, const QColor& body) {
  p.save();
  p.translate(tip);
  p.rotate(-45);
  p.setPen(Pen(QColor(80, 60, 20)));
  p.setBrush(QColor(245, 215, 160));
  QPainterPath cone;
  cone.moveTo(0, 0);
  cone.lineTo(4, -2);
  cone.lineTo(4, 2);
  cone.closeSubpath();
  p.drawPath(cone);
  p.setBrush(body);
  p.drawRect(QRectF(4, -2, len - 6, 4));
  p.setBrush(QColor(230, 120, 140));
  p.drawRect(QRectF(len - 2, -2, 2, 4));
  p.restore();
}

void Lamp(QPainter& p, const QColor& base) {
  // The gradient is centred up and left of the ball at (8.5, 7.5), its focus a further pixel
  // up-left, so the ball looks lit from the upper left inside its fixed 21-px cell.
  QRadialGradient g(QPointF(8.5, 7.5), 10.5, QPointF(7.5, 6.5));
  g.setColorAt(0, base.lighter(190));
  g.setColorAt(0.45, base);
  g.setColorAt(1, base.darker(170));
  p.setPen(Pen(base.darker(230), 1.2));
  p.setBrush(g);
  p.drawEllipse(QPointF(10.5, 10.5), 8.6, 8.6);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 150));
  p.drawEllipse(QPointF(8, 7), 3, 2);
}

// State 0 is an empty grey box, 1 a white box with a green tick, 2 a white box with a red cross;
// any other value gives an empty white box.
void StateBox(QPainter& p, int state) {
  p.setPen(Pen(QColor(90, 90, 90)));
  p.setBrush(state == 0 ? QColor(235, 235, 235) : Qt::white);
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
  if (state == 1) Check(p, QPointF(3.5, 4), 9, kGreen, 2.2);
  if (state == 2) Cross(p, QPointF(8, 8), 3.6, 2.2);
}

// A picture for a selected row: the same drawing with a light halo so that it
// stands out on a dark selection colour.
QImage Halo(const QImage& img) {
  QImage out(img.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  // A straight-alpha copy, so each pixel's alpha reads directly. Every pixel turns pale yellow
  // keeping its coverage: alpha above 40 becomes opaque, lower alpha is multiplied by 6, so 10
  // gives 60 and 40 gives 240.
  QImage white = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < white.height(); ++y)
    for (int x = 0; x < white.width(); ++x) {
      const int a = qAlpha(white.pixel(x, y));
      white.setPixel(x, y, qRgba(255, 255, 210, a > 40 ? 255 : a * 6));
    }
  // Stamping that silhouette at the eight one-pixel offsets, then the original on top, leaves a
  // one-pixel pale rim around every drawn pixel.
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if (dx || dy) p.drawImage(dx, dy, white);
  p.drawImage(0, 0, img);
  return out;
}

// The drawings use fixed coordinates within this square, so a larger size only adds empty space at
// the right and bottom; it does not scale them.
QImage One(int size, const Draw& d) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  d(p);
  return img;
}

// Picture i lands at x = i*size in one row `size` high, so a picture's index in the vector is its
// index in the strip; the 19 menu pictures make a 304×16 strip.
void SaveStrip(const QString& path, int size, const std::vector<QImage>& pics) {
  QImage strip(size * static_cast<int>(pics.size()), size, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  for (size_t i = 0; i < pics.size(); ++i) p.drawImage(static_cast<int>(i) * size, 0, pics[i]);
  // The painter is ended before saving so that all of its drawing is in the image.
  p.end();
  strip.save(path);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

  // Tab and menu pictures.
  std::vector<Draw> menu = {
      [](QPainter& p) {
        Star(p, {8, 8.5}, 7.3, kGold);
      },  // 0 favourites
      [](QPainter& p) {
        Magnifier(p, {6.5, 6.5}, 4.8);
      },                 // 1 search
      [](QPainter& p) {  // 2 profiles
        // An unlined blue page with three rows 3.2 px apart, at y 5, 8.2 and 11.4, each a short
        // green tick and a blue text line.
        Page(p, {2.5, 1.5, 11, 13}, QColor(225, 238, 255), false);
        for (int i = 0; i < 3; ++i) {
          p.setPen(Pen(kBlue, 1.4));
          p.drawLine(QPointF(6.5, 5 + i * 3.2), QPointF(11.5, 5 + i * 3.2));
          p.setPen(Pen(kGreen, 1.4));
          p.drawLine(QPointF(4, 5 + i * 3.2), QPointF(4.8, 5.8 + i * 3.2));
        }
      },
      [](QPainter& p) {
        Gear(p, {8, 8}, 7, QColor(150, 160, 175));
      },                 // 3 settings
      [](QPainter& p) {  // 4 about
        p.setPen(Pen(kBlue.darker(150)));
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(8, 8), 7, 7);
        p.setPen(Pen(Qt::white, 2.2));
        p.drawLine(QPointF(8, 7), QPointF(8, 12));
        p.drawPoint(QPointF(8, 4.2));
      },
      [](QPainter& p) {
        Folder(p, {1.5, 3.5, 13, 10}, kFolder, true);
      },  // 5 open
      [](QPainter& p) {
        Cross(p, {8, 8}, 5, 2.8);
      },                 // 6 delete
      [](QPainter& p) {  // 7 copy
        Page(p, {1.5, 1.5, 8.5, 10});
        Page(p, {6, 5, 8.5, 10});
      },
      [](QPainter& p) {  // 8 move
        Page(p, {1.5, 1.5, 9, 12});
        Arrow(p, {6, 11}, {13.5, 11}, kBlue, 2.2);
      },
      [](QPainter& p) {  // 9 refresh
        p.setPen(Pen(kGreen, 2.2));
        p.setBrush(Qt::NoBrush);
        // Arc angles are in sixteenths of a degree: this arc starts at 30° and sweeps 240°
        // counter-clockwise, leaving the gap on the right where the short arrow puts its head.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 240 * 16);
        Arrow(p, {12.5, 6}, {13.2, 3.2}, kGreen, 1.2);
      },
      [](QPainter& p) {
        Pencil(p, {2, 14}, 15, QColor(70, 120, 210));
      },                 // 10 set
      [](QPainter& p) {  // 11 delete value
        p.setPen(Pen(kInk, 1.6));
        p.drawLine(QPointF(2, 6), QPointF(9, 6));
        p.drawLine(QPointF(2, 9.5), QPointF(9, 9.5));
        Cross(p, {11.5, 11}, 3.2, 2.0);
      },
      [](QPainter& p) {  // 12 delete from game file
        Page(p, {1.5, 1.5, 10, 13});
        Cross(p, {11, 11}, 3.5, 2.2);
      },
      [](QPainter& p) {  // 13 delete section
        Brackets(p, {1.5, 2.5, 10, 11}, kInk);
        Cross(p, {11.5, 11.5}, 3.2, 2.0);
      },
      [](QPainter& p) {  // 14 delete key
        Key(p, {7, 6}, kGold);
        Cross(p, {11.5, 11.5}, 3.2, 2.0);
      },
      [](QPainter& p) {
        Disk(p, {1.5, 1.5, 13, 13}, kBlue);
      },                 // 15 backup
      [](QPainter& p) {  // 16 extended search
        Page(p, {1.5, 1.5, 10, 13});
        Magnifier(p, {10, 9.5}, 3.3);
      },
      [](QPainter& p) {
        Check(p, {2, 3}, 12, kGreen, 2.6);
      },                 // 17 done
      [](QPainter& p) {  // 18 rename
        p.setPen(Pen(QColor(90, 90, 90)));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(0.5, 4.5, 15, 7));
        p.setPen(Pen(kBlue, 1.5));
        p.drawLine(QPointF(3, 8), QPointF(8, 8));
        p.setPen(Pen(kInk, 1.2));
        p.drawLine(QPointF(11, 2.5), QPointF(11, 13.5));
        p.drawLine(QPointF(9.5, 2.5), QPointF(12.5, 2.5));
        p.drawLine(QPointF(9.5, 13.5), QPointF(12.5, 13.5));
      },
  };
  std::vector<QImage> pics;
  // The order of `menu` is the strip's order, so the index comments above are the strip indices;
  // inserting a drawing shifts every later one.
  for (auto& d : menu) pics.push_back(One(16, d));
  SaveStrip(dir + "/ImageList1.png", 16, pics);

  // List pictures: a drawing per list, then the same for its selected row.
  std::vector<Draw> lists = {
      [](QPainter& p) {  // favourites groups
        Folder(p, {1.5, 2.5, 13, 11});
        Star(p, {8.5, 10}, 3.6, kGold.lighter(115));
      },
      [](QPainter& p) {
        Star(p, {8, 8.5}, 6.5, kGold);
      },                 // favourites
      [](QPainter& p) {  // profiles
        Folder(p, {1.5, 2.5, 13, 11}, QColor(120, 160, 225));
        Check(p, {5, 7.5}, 6, kGreen, 1.8);
      },
      [](QPainter& p) {  // profile entries
        p.setPen(Pen(kBlue.darker(140)));
        p.setBrush(QColor(120, 170, 240));
        p.drawRoundedRect(QRectF(2.5, 4.5, 11, 7), 2, 2);
        p.setPen(Pen(Qt::white, 1.4));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
      },
      [](QPainter& p) {
        Page(p, {3.5, 1.5, 9.5, 13});
      },  // files
      [](QPainter& p) {
        Brackets(p, {3.5, 2.5, 9, 11}, QColor(30, 90, 30));
      },  // sections
      [](QPainter& p) {
        Key(p, {7.5, 8}, kGold);
      },                 // keys
      [](QPainter& p) {  // backup copies
        Page(p, {2.5, 1.5, 10, 13});
        Disk(p, {8.5, 8.5, 6.5, 6.5}, kBlue);
      },
      [](QPainter& p) {
        Folder(p, {1.5, 2.5, 13, 11}, QColor(200, 170, 110));
      },  // backup sets
  };
  pics.clear();
  // Each list drawing is followed by its haloed copy, so list k's plain picture is at 2k and its
  // selected-row picture at 2k + 1; nine drawings give 18 pictures in a 288×16 strip.
  for (auto& d : lists) {
    const QImage img = One(16, d);
    pics.push_back(img);
    pics.push_back(Halo(img));
  }
  SaveStrip(dir + "/ImageList2.png", 16, pics);

  pics.clear();
  // The lamps in 21-px cells: grey at 0, red at 1, green at 2.
  for (const QColor& c : {QColor(170, 170, 170), QColor(225, 30, 30), QColor(30, 200, 50)})
    pics.push_back(One(21, [&](QPainter& p) { Lamp(p, c); }));
  SaveStrip(dir + "/ilLamp.png", 21, pics);

  pics.clear();
  // The lambda captures s by reference, which holds because One calls it at once, within the same
  // pass of the loop.
  for (int s = 0; s < 3; ++s) pics.push_back(One(16, [&](QPainter& p) { StateBox(p, s); }));
  SaveStrip(dir + "/ilChkBoxBmp.png", 16, pics);

  // The picture of an entry without one of its own.
  One(32, [](QPainter& p) {
    p.setPen(Pen(QColor(120, 120, 120), 1.2));
    p.setBrush(QColor(245, 245, 245));
    p.drawRoundedRect(QRectF(2.5, 5.5, 27, 21), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 200, 235));
    p.drawRect(QRectF(5, 8, 22, 16));
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPointF(21.5, 12.5), 2.5, 2.5);
    p.setBrush(QColor(90, 150, 90));
    QPainterPath hills;
    hills.moveTo(5, 24);
    hills.lineTo(12, 14);
    hills.lineTo(17, 20);
    hills.lineTo(20, 17);
    hills.lineTo(27, 24);
    hills.closeSubpath();
    p.drawPath(hills);
  }).save(dir + "/Placeholder.png");

  // Glyphs of the check-all buttons and the picture buttons.
  auto boxes = [](QPainter& p, int mark) {
    // Two 9-px boxes, the second 4 px lower and further right, over the first. Mark 1 ticks both,
    // mark 2 ticks only the front box and adds an arrow beneath, mark 0 leaves both empty.
    for (int i = 0; i < 2; ++i) {
      const QRectF r(1.5 + i * 4, 1.5 + i * 4, 9, 9);
      p.setPen(Pen(QColor(90, 90, 90)));
      p.setBrush(Qt::white);
      p.drawRect(r);
      if (mark == 1 || (mark == 2 && i == 1)) Check(p, r.topLeft() + QPointF(1.5, 2), 6, kGreen, 1.8);
    }
    if (mark == 2) Arrow(p, {2.5, 14}, {8, 14}, kBlue, 1.2);
  };
  One(16, [&](QPainter& p) { boxes(p, 1); }).save(dir + "/CheckAll.png");
  One(16, [&](QPainter& p) { boxes(p, 0); }).save(dir + "/UncheckAll.png");
  One(16, [&](QPainter& p) { boxes(p, 2); }).save(dir + "/InvertAll.png");
  // A small framed sky with hills, shared by the two picture buttons, which lay an open folder or
  // a red cross over its lower right.
  auto frame = [](QPainter& p) {
    p.setPen(Pen(QColor(100, 100, 100)));
    p.setBrush(QColor(170, 200, 235));
    p.drawRect(QRectF(1.5, 2.5, 12, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 150, 90));
    QPainterPath hills;
    hills.moveTo(2, 12);
    hills.lineTo(6, 7);
    hills.lineTo(9, 10);
    hills.lineTo(13, 12);
    hills.closeSubpath();
    p.drawPath(hills);
  };
  One(16, [&](QPainter& p) {
    frame(p);
    Folder(p, {7.5, 8.5, 8, 6.5}, kFolder, true);
  }).save(dir + "/PictureOpen.png");
  One(16, [&](QPainter& p) {
    frame(p);
    Cross(p, {11.5, 11.5}, 3.2, 2.0);
  }).save(dir + "/PictureClear.png");

  // The program's own icon: a quill over a page.
  for (int size : {16, 32, 48}) {
    // Each icon is drawn in a 32-unit space scaled by size/32, so 16 draws at 0.5 and 48 at 1.5;
    // %1 becomes the size in the file name.
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    Page(p, {4.5, 3.5, 20, 26}, kPaper, true);
    QPainterPath feather;
    feather.moveTo(9, 27);
    feather.cubicTo(12, 16, 20, 6, 30, 2);
    feather.cubicTo(28, 12, 20, 22, 9, 27);
    QLinearGradient g(QPointF(10, 26), QPointF(29, 3));
    g.setColorAt(0, QColor(120, 60, 160));
    g.setColorAt(1, QColor(200, 150, 240));
    p.setPen(Pen(QColor(70, 30, 100), 1.0));
    p.setBrush(g);
    p.drawPath(feather);
    p.setPen(Pen(QColor(60, 20, 90), 1.2));
    p.drawLine(QPointF(7, 30), QPointF(24, 10));
    p.end();
    icon.save(dir + QStringLiteral("/Tessquill%1.png").arg(size));
  }
  return 0;
}
