/*
 * Draws small button glyphs, chosen by name, into square transparent pixmaps. A name is looked up
 * case-insensitively in a fixed table that pairs it with a drawing function and an on/off flag.
 * Each drawing function works in a 32 x 32 box that the painter scales to the requested size.
 * Names that are on get a colour chosen from the name; off names draw the same glyph in grey, with
 * a red slash over it. An unknown name or a size of zero or less gives a null pixmap.
 */
#include "ButtonPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace vigilor {

namespace {

using Draw = std::function<void(QPainter&, const QColor&)>;

// Every glyph is drawn in a 32 x 32 box and scaled to the button.
void drawEye(QPainter& p, const QColor& c) {
  // Two quadratic curves go from the left corner (3,16) to the right corner (29,16) and back,
  // bending up and then down into an almond-shaped eye.
  QPainterPath lid;
  lid.moveTo(3, 16);
  lid.quadTo(16, 3, 29, 16);
  lid.quadTo(16, 29, 3, 16);
  // darker(150) gives two-thirds of the colour's brightness, for the outline.
  p.setPen(QPen(c.darker(150), 2));
  p.setBrush(Qt::white);
  p.drawPath(lid);
  // The iris is drawn before the pupil, so the black pupil sits on top of it.
  p.setBrush(c);
  p.drawEllipse(QPointF(16, 16), 5, 5);
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(16, 16), 2, 2);
}

void drawCamera(QPainter& p, const QColor& c) {
  p.setPen(QPen(c.darker(170), 1.5));
  p.setBrush(c);
  p.drawRoundedRect(QRectF(3, 10, 26, 17), 3, 3);
  p.drawRect(QRectF(10, 6, 9, 5));
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(16, 18.5), 6, 6);
  p.setBrush(c.darker(200));
  p.drawEllipse(QPointF(16, 18.5), 3, 3);
}

void drawVideoCamera(QPainter& p, const QColor& c) {
  p.setPen(QPen(c.darker(170), 1.5));
  p.setBrush(c);
  p.drawRoundedRect(QRectF(3, 10, 18, 14), 2, 2);
  // A trapezoid on the right of the body stands for the lens.
  p.drawPolygon(QPolygonF({QPointF(21, 15), QPointF(29, 10), QPointF(29, 24), QPointF(21, 19)}));
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(8, 7), 3, 3);
  p.drawEllipse(QPointF(16, 7), 3, 3);
}

void drawEnvelope(QPainter& p, const QColor& c) {
  p.setPen(QPen(c.darker(170), 1.5));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(3, 8, 26, 17));
  // The 3.5 and 8.5 offsets keep the 2 px flap line inside the envelope's top corners.
  p.setPen(QPen(c, 2));
  p.drawPolyline(QPolygonF({QPointF(3.5, 8.5), QPointF(16, 18), QPointF(28.5, 8.5)}));
}

void drawBell(QPainter& p, const QColor& c) {
  QPainterPath bell;
  bell.moveTo(7, 23);
  // The two sides meet at the top (16,6), and closeSubpath joins the bottom edge back to the
  // start.
  bell.cubicTo(9, 19, 8, 6, 16, 6);
  bell.cubicTo(24, 6, 23, 19, 25, 23);
  bell.closeSubpath();
  p.setPen(QPen(c.darker(170), 1.5));
  p.setBrush(c);
  p.drawPath(bell);
  p.drawRect(QRectF(5, 23, 22, 2));
  p.drawEllipse(QPointF(16, 27), 2.5, 2.5);
}

void drawPlay(QPainter& p, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPolygon(QPolygonF({QPointF(9, 6), QPointF(26, 16), QPointF(9, 26)}));
}

void drawPause(QPainter& p, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRect(QRectF(8, 6, 6, 20));
  p.drawRect(QRectF(18, 6, 6, 20));
}

void drawSource(QPainter& p, const QColor& c) {
  p.setPen(QPen(c.darker(170), 1.5));
  p.setBrush(c);
  p.drawEllipse(QPointF(16, 13), 9, 9);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(16, 13), 4, 4);
  p.setBrush(c.darker(130));
  p.drawRect(QRectF(10, 24, 12, 4));
}

void drawConfig(QPainter& p, const QColor& c) {
  p.setPen(QPen(c.darker(170), 1.5));
  p.setBrush(c);
  // Eight teeth, rotated 45 degrees apart about the centre; save/restore makes each rotation start
  // from the unrotated painter. Each tooth reaches radius 13, and the body circle of radius 9,
  // drawn afterwards, covers their inner ends.
  for (int i = 0; i < 8; ++i) {
    p.save();
    p.translate(16, 16);
    p.rotate(45.0 * i);
    p.drawRect(QRectF(-2.5, -13, 5, 6));
    p.restore();
  }
  p.drawEllipse(QPointF(16, 16), 9, 9);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(16, 16), 3.5, 3.5);
}

void strikeOut(QPainter& p) {
  // A round-capped red diagonal from bottom-left to top-right, drawn over the grey glyph.
  p.setPen(QPen(QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(5, 27), QPointF(27, 5));
}

struct Picture {
  const char* name;
  Draw draw;
  // on == false means the glyph is drawn grey and struck out; pairs of on and off entries share
  // one draw function.
  bool on;
};

const Picture* findPicture(const QString& name) {
  static const Picture kPictures[] = {
      {"motion", drawEye, true},        {"motionoff", drawEye, false},
      {"snapshot", drawCamera, true},   {"snapshotoff", drawCamera, false},
      {"video", drawVideoCamera, true}, {"videooff", drawVideoCamera, false},
      {"email", drawEnvelope, true},    {"emailoff", drawEnvelope, false},
      {"alarm", drawBell, true},        {"alarmoff", drawBell, false},
      {"play", drawPlay, true},         {"pause", drawPause, true},
      {"source", drawSource, true},     {"config", drawConfig, true},
  };
  for (const Picture& picture : kPictures) {
    // Matching ignores case and returns a pointer into the static table, which stays valid for the
    // whole run.
    if (name.compare(QLatin1String(picture.name), Qt::CaseInsensitive) == 0) {
      return &picture;
    }
  }
  return nullptr;
}

// Matching is by prefix or exact name, and anything unmatched, such as "snapshot", "email" or
// "source", is blue; for example, "Video" lowercases to "video" and gives red.
QColor colourFor(const QString& name) {
  const QString lower = name.toLower();
  if (lower.startsWith(QLatin1String("motion"))) {
    return {0, 150, 60};
  }
  if (lower.startsWith(QLatin1String("video")) || lower == QLatin1String("play")) {
    return {200, 40, 40};
  }
  if (lower.startsWith(QLatin1String("alarm")) || lower == QLatin1String("config")) {
    return {230, 160, 0};
  }
  if (lower == QLatin1String("pause")) {
    return {60, 60, 60};
  }
  return {30, 90, 200};
}

}  // namespace

QPixmap ButtonPicture(const QString& name, int sizePx) {
  const Picture* picture = findPicture(name);
  if (!picture || sizePx <= 0) {
    return {};
  }
  QPixmap pixmap(sizePx, sizePx);
  // The transparent fill leaves every pixel outside the glyph see-through.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // For sizePx 24 the factor is 0.75, so the box corner (32,32) lands at (24,24).
  painter.scale(sizePx / 32.0, sizePx / 32.0);
  // Off pictures ignore colourFor and always use the same grey.
  picture->draw(painter, picture->on ? colourFor(name) : QColor(150, 150, 150));
  if (!picture->on) {
    strikeOut(painter);
  }
  return pixmap;
}

}  // namespace vigilor
