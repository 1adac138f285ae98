// SPDX-License-Identifier: MIT
// The button glyphs on a screen scaled by two, as a user sees them: the real program on a
// private X server at QT_SCALE_FACTOR 1 and 2, read off screenshots. A glyph drawn for 2x keeps
// its edges as sharp as at 1x; a 1x picture scaled up smears each edge over several pixels.
#include "Desktop.h"
#include "fakes/QtPrinters.h"
#include "support/NetNamespace.h"
#include "support/SkipUnlessInstalled.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

namespace {

const QRect Screen(0, 0, 1024, 768);

struct Glyph {
  const char* name;
  QRgb key;             // a colour of its own that fills part of it, to find it by
  int side;             // at 1x
  QList<QRgb> colours;  // the solid colours it is drawn with
};
const Glyph Glyphs[] = {
    {"Start", qRgb(0x28, 0xc8, 0x28), 18, {qRgb(0x00, 0x50, 0x00), qRgb(0x28, 0xc8, 0x28)}},
    {"Stop",
     qRgb(0xe0, 0x00, 0x00),
     18,
     {qRgb(0x70, 0x00, 0x00), qRgb(0xe0, 0x00, 0x00), qRgb(0xff, 0xff, 0xff)}},
    // Six buttons show it; the first, at the top left, is measured.
    {"alarm clock",
     qRgb(0xa0, 0x00, 0x00),
     16,
     {qRgb(0xa0, 0x00, 0x00), qRgb(0xff, 0xff, 0xff), qRgb(0x00, 0x00, 0x00)}},
};

bool Near(QRgb pixel, QRgb colour) {
  const int tolerance = 24;
  return std::abs(qRed(pixel) - qRed(colour)) <= tolerance &&
         std::abs(qGreen(pixel) - qGreen(colour)) <= tolerance &&
         std::abs(qBlue(pixel) - qBlue(colour)) <= tolerance;
}

// The smallest rectangle holding the pixels near the colour within the area.
QRect Bounds(const QImage& screen, QRgb colour, const QRect& area) {
  QRect found;
  const QRect within = area.intersected(screen.rect());
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (Near(screen.pixel(x, y), colour)) found |= QRect(x, y, 1, 1);
  return found;
}

struct Measure {
  QRect key;    // where its key colour lies
  int blended;  // pixels of its edges that are none of its colours nor the ground's
};

// The colour that most pixels on the rim of the area have.
QRgb Ground(const QImage& screen, const QRect& area) {
  QHash<QRgb, int> counts;
  for (int x = area.left(); x <= area.right(); ++x) {
    ++counts[screen.pixel(x, area.top())];
    ++counts[screen.pixel(x, area.bottom())];
  }
  for (int y = area.top(); y <= area.bottom(); ++y) {
    ++counts[screen.pixel(area.left(), y)];
    ++counts[screen.pixel(area.right(), y)];
  }
  return std::max_element(counts.cbegin(), counts.cend()).key();
}

// Finds the topmost glyph with that key colour and counts the blended pixels of the square it
// is drawn in, with a margin of one 1x pixel.
Measure MeasureGlyph(const QImage& screen, const Glyph& glyph, int scale) {
  const QRect anywhere = Bounds(screen, glyph.key, Screen);
  if (anywhere.isEmpty()) return {};
  const int side = glyph.side * scale;
  const QRect key = Bounds(screen, glyph.key,
                           QRect(anywhere.topLeft() - QPoint(side, 0), QSize(2 * side, 2 * side)));
  const int reach = side / 2 + scale;
  const QPointF centre = QRectF(key).center();
  const QRect square(qRound(centre.x()) - reach, qRound(centre.y()) - reach, 2 * reach, 2 * reach);

  QList<QRgb> solid = glyph.colours;
  solid << Ground(screen, square);
  int blended = 0;
  for (int y = square.top(); y <= square.bottom(); ++y)
    for (int x = square.left(); x <= square.right(); ++x)
      blended += std::none_of(solid.begin(), solid.end(),
                              [&](QRgb colour) { return Near(screen.pixel(x, y), colour); });
  return {key, blended};
}

class HiDpiGlyphs : public testing::Test {
 protected:
  // The screen with the main window at that scale factor, once its Stop glyph is drawn.
  QImage WindowAtScale(int scale) {
    QProcessEnvironment environment = desktop.Environment();
    environment.insert("XDG_CONFIG_HOME", config.path());
    environment.insert("XDG_RUNTIME_DIR", config.path());
    environment.insert("QT_SCALE_FACTOR", QString::number(scale));
    // In the folder that holds its animation frames, as the run command starts it.
    Process program(WIREVANE_PATH, {}, environment, Process::Output::Keep,
                    QFileInfo(WIREVANE_PATH).path());
    const bool drawn = !desktop.WaitForColour(QColor(Glyphs[1].key), 10s, Screen).isEmpty();
    const QImage screen = drawn ? Screenshot(environment) : QImage();
    program.Signal(SIGTERM);
    EXPECT_TRUE(program.EndsWith(0, 10s)) << "at scale " << scale;
    return screen;
  }

  QTemporaryDir config;
  Desktop desktop;
};

TEST_F(HiDpiGlyphs, AtScaleTwoTheGlyphEdgesAreAsSharpAsAtScaleOne) {
  SKIP_UNLESS_INSTALLED({"Xvfb", "import"});
  // The program opens its ICMP socket as it starts: in a network of its own.
  WV_IN_PRIVATE_NETWORK({});
  ASSERT_TRUE(desktop.StartXServer());
  const QImage single = WindowAtScale(1);
  const QImage twice = WindowAtScale(2);
  ASSERT_FALSE(single.isNull()) << "no window at scale 1";
  ASSERT_FALSE(twice.isNull()) << "no window at scale 2";

  for (const Glyph& glyph : Glyphs) {
    SCOPED_TRACE(glyph.name);
    const Measure one = MeasureGlyph(single, glyph, 1);
    const Measure two = MeasureGlyph(twice, glyph, 2);
    ASSERT_FALSE(one.key.isEmpty() || two.key.isEmpty()) << "glyph not on the screen";
    // Larger by far: the scale factor took effect.
    EXPECT_GT(2 * two.key.width(), 3 * one.key.width());
    EXPECT_GT(2 * two.key.height(), 3 * one.key.height());
    ASSERT_GT(one.blended, 0);
    // At 2x the edges are twice as long in pixels: as sharp, they hold about twice the blended
    // pixels. A 1x picture scaled up holds four times as many and more, since every blended
    // pixel becomes four and the smoothing blends its neighbours too.
    EXPECT_LE(two.blended, 3 * one.blended) << "at 1x " << one.blended;
  }
}

}  // namespace
