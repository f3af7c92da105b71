// Strokes and shapes the picture generators of this folder share.
#pragma once

#include <QPainter>
#include <QPainterPath>
#include <cmath>

inline QPen Pen(const QColor& c, double w = 1.0) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A five-pointed star of outer radius r around c.
inline void Star(QPainter& p, QPointF c, double r, const QColor& fill) {
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    const double a = -M_PI / 2 + i * M_PI / 5;
    const double rr = (i % 2) ? r * 0.45 : r;
    const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
    i ? path.lineTo(pt) : path.moveTo(pt);
  }
  path.closeSubpath();
  p.setPen(Pen(fill.darker(160)));
  p.setBrush(fill);
  p.drawPath(path);
}
