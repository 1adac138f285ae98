// SPDX-License-Identifier: MIT
#include "Drawings.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// A new QImage holds undefined pixels, so the canvas is filled with transparency and anything left
// unpainted stays see-through.
QImage Canvas(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// The small text of the desktop, as the form uses it: 8 point at 96 dots per inch.
QFont DesktopFont() {
  QFont font(QStringLiteral("Liberation Sans"));
  // The pixel size 11 is 8 points at 96 dots per inch: 8 × 96 / 72 ≈ 10.7, rounded to 11.
  font.setPixelSize(11);
  return font;
}

struct FaceColours {
  QColor fill;
  QColor rim;
};

FaceColours ColoursOf(Face face) {
  // Any face other than Gray and Red gets the green colours: Smile, WideSmile, Grin and Wink.
  switch (face) {
    case Face::Gray:
      return {QColor(0xc0, 0xc0, 0xc0), QColor(0x60, 0x60, 0x60)};
    case Face::Red:
      return {QColor(0xff, 0x00, 0x00), QColor(0x80, 0x00, 0x00)};
    default:
      return {QColor(0x30, 0xc8, 0x30), QColor(0x00, 0x60, 0x00)};
  }
}

// Draws a face filling the square box; every measure is a share of the box's side.
void PaintFace(QPainter& painter, Face face, const QRectF& box) {
  // The side is taken from the width alone, so a box that is not square gives a face that does not
  // fit its height.
  const qreal side = box.width();
  const auto at = [&](qreal x, qreal y) { return box.topLeft() + QPointF(x * side, y * side); };
  const FaceColours colours = ColoursOf(face);

  // The rim is a twentieth of the side but never less than 1 pixel: 16 px gives 1.0 (0.8 raised),
  // and 64 px gives 3.2.
  const qreal rim = std::max<qreal>(1.0, side / 20);
  painter.setPen(QPen(colours.rim, rim));
  painter.setBrush(colours.fill);
  // The ellipse is inset by half the pen width, so the stroke stays inside the box.
  painter.drawEllipse(box.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2));

  // At 16 px the eyes are 1.76 by 2.72; the minimums of 1.6 and 2.2 only apply to smaller faces.
  const QSizeF eye(std::max<qreal>(1.6, 0.11 * side), std::max<qreal>(2.2, 0.17 * side));
  const auto eyeAt = [&](QPointF centre) {
    return QRectF(centre - QPointF(eye.width() / 2, eye.height() / 2), eye);
  };
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawEllipse(eyeAt(at(0.35, 0.37)));

  // The line pen is a fourteenth of the side, at least 1 pixel: at 16 px it is about 1.14.
  const QPen line(Qt::black, std::max<qreal>(1.0, side / 14), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin);
  painter.setPen(line);
  painter.setBrush(Qt::NoBrush);
  // Only Wink draws its right eye as an arc. The other faces get a filled ellipse, after which the
  // line pen and the empty brush are restored for the mouth.
  if (face == Face::Wink) {
    QPainterPath closedEye(at(0.57, 0.40));
    closedEye.quadTo(at(0.65, 0.30), at(0.73, 0.40));
    painter.drawPath(closedEye);
  } else {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(eyeAt(at(0.65, 0.37)));
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);
  }

  // Gray and Red get a straight mouth; Smile a shallow curve; WideSmile and Wink a deeper one.
  // Grin gets a closed shape that is filled because its brush is set.
  QPainterPath mouth;
  switch (face) {
    case Face::Gray:
    case Face::Red:
      mouth.moveTo(at(0.30, 0.68));
      mouth.lineTo(at(0.70, 0.68));
      break;
    case Face::Smile:
      mouth.moveTo(at(0.30, 0.62));
      mouth.quadTo(at(0.50, 0.76), at(0.70, 0.62));
      break;
    case Face::WideSmile:
    case Face::Wink:
      mouth.moveTo(at(0.24, 0.58));
      mouth.quadTo(at(0.50, 0.84), at(0.76, 0.58));
      break;
    case Face::Grin:
      mouth.moveTo(at(0.24, 0.58));
      mouth.lineTo(at(0.76, 0.58));
      mouth.quadTo(at(0.50, 0.98), at(0.24, 0.58));
      painter.setBrush(QColor(0x50, 0x00, 0x00));
      break;
  }
  painter.drawPath(mouth);
}

}  // namespace

QImage DrawFace(Face face, int size) {
  QImage image = Canvas(size, size);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  PaintFace(painter, face, QRectF(0, 0, size, size));
  return image;
}

// The green face sending out a ping; below 32 pixels the waves would only blur the face.
QImage DrawWindowIcon(int size) {
  // Below 32 pixels the plain face is returned without any waves.
  if (size < 32) return DrawFace(Face::WideSmile, size);
  QImage image = Canvas(size, size);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // The face takes a square of 78% in the lower-left corner: at 64 px its box starts at y 14.08,
  // with a side of 49.92.
  const QRectF face(0, 0.22 * size, 0.78 * size, 0.78 * size);
  PaintFace(painter, Face::WideSmile, face);
  painter.setPen(QPen(QColor(0x1e, 0x50, 0xa0), size / 16.0, Qt::SolidLine, Qt::RoundCap));
  for (const qreal gap : {0.09, 0.19}) {
    // At 64 px the face radius is 24.96, so the two arcs have radii 30.72 and 37.12.
    const qreal radius = face.width() / 2 + gap * size;
    const QRectF circle(face.center() - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
    // Qt measures these angles in sixteenths of a degree, counter-clockwise from three o'clock, so
    // this arc spans 20° to 70°.
    painter.drawArc(circle, 20 * 16, 50 * 16);  // the upper right, towards the world
  }
  return image;
}

QImage DrawStartGlyph(int scale) {
  // The glyph is drawn in 18 units. The painter's scale makes the same path fill 36 pixels at
  // scale 2.
  QImage image = Canvas(18 * scale, 18 * scale);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  QPainterPath check(QPointF(3.5, 9.5));
  check.lineTo(7.5, 13.5);
  check.lineTo(14.5, 4.5);
  // A 4.2 wide dark stroke is drawn first and a 2.4 wide light stroke goes over it, leaving a dark
  // outline 0.9 units wide on each side.
  painter.strokePath(
      check, QPen(QColor(0x00, 0x50, 0x00), 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.strokePath(
      check, QPen(QColor(0x28, 0xc8, 0x28), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  return image;
}

QImage DrawStopGlyph(int scale) {
  QImage image = Canvas(18 * scale, 18 * scale);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  painter.setPen(QPen(QColor(0x70, 0x00, 0x00), 1.0));
  painter.setBrush(QColor(0xe0, 0x00, 0x00));
  painter.drawEllipse(QRectF(1, 1, 16, 16));
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  // The bar spans x 4 to 14 and y 7.5 to 10.5, centred in the 16 unit circle that starts at 1.
  painter.drawRect(QRectF(4, 7.5, 10, 3));
  return image;
}

QImage DrawAlarmClockGlyph(int scale) {
  // Unlike the other glyphs, the clock is 16 units square.
  QImage image = Canvas(16 * scale, 16 * scale);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  const QColor body(0xa0, 0x00, 0x00);
  painter.setPen(Qt::NoPen);
  painter.setBrush(body);
  painter.drawEllipse(QRectF(0.5, 0.5, 5.5, 5.5));  // bells
  painter.drawEllipse(QRectF(10, 0.5, 5.5, 5.5));
  painter.setPen(QPen(body, 1.5, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(4.5, 13), QPointF(2.5, 15));  // feet
  painter.drawLine(QPointF(11.5, 13), QPointF(13.5, 15));
  painter.setBrush(Qt::white);
  // The white dial is drawn after the bells and the feet, so it covers their inner ends.
  painter.drawEllipse(QRectF(2.5, 3.5, 11, 11));
  painter.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(8, 9), QPointF(8, 5.5));  // hands at ten past twelve
  painter.drawLine(QPointF(8, 9), QPointF(10.5, 10.5));
  return image;
}

// Pixels darker than gray 160 become black lines that keep their alpha. A white copy of the lines
// offset by scale, with a gray copy on top, gives a raised look.
QImage DrawDisabledGlyph(const QImage& glyph, int scale) {
  QImage lines = Canvas(glyph.width(), glyph.height());
  for (int y = 0; y < glyph.height(); ++y) {
    for (int x = 0; x < glyph.width(); ++x) {
      const QRgb pixel = glyph.pixel(x, y);
      // Lighter pixels stay transparent, so a lighter fill inside the glyph drops out.
      if (qGray(pixel) < 160) lines.setPixel(x, y, qRgba(0, 0, 0, qAlpha(pixel)));
    }
  }
  const auto tinted = [&](const QColor& colour) {
    QImage copy = lines;
    QPainter painter(&copy);
    // SourceIn keeps the alpha of the lines and replaces their colour with the fill.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(copy.rect(), colour);
    return copy;
  };
  QImage image = Canvas(glyph.width(), glyph.height());
  QPainter painter(&image);
  painter.drawImage(scale, scale, tinted(Qt::white));  // the lit edge, a 1x pixel lower right
  painter.drawImage(0, 0, tinted(QColor(0x80, 0x80, 0x80)));
  return image;
}

QImage DrawTaskBarWithHint(const QString& hint) {
  // The 41 rows hold the hint in rows 1 to 16 and the bar in rows 19 to 40.
  const int width = 220;
  QImage image = Canvas(width, 41);
  QPainter painter(&image);
  painter.setFont(DesktopFont());
  const QFontMetrics metrics(painter.font());
  const QColor light(0xff, 0xff, 0xff), face(0xc0, 0xc0, 0xc0), shadow(0x80, 0x80, 0x80);

  // The bar along the bottom of the screen, with its raised upper edge.
  const QRect bar(0, 19, width, 22);
  painter.fillRect(bar, face);
  // The light line is one row below the top of the bar, at row 20.
  painter.fillRect(QRect(0, bar.top() + 1, width, 1), light);

  // The notification area, sunken, holding the gray face and the clock.
  const QString clock = QStringLiteral("12:00 PM");
  // The width is 4 of padding, the 16 pixel face, a gap of 6, the width of the clock text, and 6
  // more.
  const int areaWidth = 4 + 16 + 6 + metrics.horizontalAdvance(clock) + 6;
  // The area sits 2 pixels from the right edge, 3 below the top of the bar, and is 17 rows high.
  const QRect area(width - 2 - areaWidth, bar.top() + 3, areaWidth, 17);
  painter.fillRect(area, face);
  // A shadow on the top and left edges with light on the bottom and right edges makes the area
  // look sunken.
  painter.fillRect(QRect(area.left(), area.top(), area.width(), 1), shadow);
  painter.fillRect(QRect(area.left(), area.top(), 1, area.height()), shadow);
  painter.fillRect(QRect(area.left(), area.bottom(), area.width(), 1), light);
  painter.fillRect(QRect(area.right(), area.top(), 1, area.height()), light);
  const QPoint facePlace(area.left() + 4, area.top() + 1);
  painter.drawImage(facePlace, DrawFace(Face::Gray, 16));
  painter.setPen(Qt::black);
  // The clock text starts 22 pixels right of the face (16 for the face plus the gap of 6) and runs
  // to the area's right edge.
  painter.drawText(
      QRect(facePlace.x() + 16 + 6, area.top(), area.right() - facePlace.x() - 22, area.height()),
      Qt::AlignVCenter | Qt::AlignLeft, clock);

  // The hint, ending just right of the face the pointer rests on.
  const int hintWidth = metrics.horizontalAdvance(hint) + 8;
  // The tip ends 20 pixels right of the face's left edge, 4 beyond the face. A hint wider than
  // that point is clamped to start at 0 and then runs further right.
  const QRect tip(std::max(0, facePlace.x() + 20 - hintWidth), 1, hintWidth, 16);
  painter.fillRect(tip, QColor(0xff, 0xff, 0xe1));
  painter.setPen(Qt::black);
  // The rect is shrunk by one because a 1 pixel pen covers one extra pixel to the right and below.
  painter.drawRect(tip.adjusted(0, 0, -1, -1));
  painter.drawText(tip, Qt::AlignCenter, hint);
  return image;
}

QImage DrawFacePicture(Face face, int width) {
  QImage image = Canvas(width, 33);
  QPainter painter(&image);
  // The 32 pixel face is centred with integer division: width 46 gives x 7, 49 gives 8, and 47
  // gives 7.
  painter.drawImage((width - 32) / 2, 0, DrawFace(face, 32));
  return image;
}
