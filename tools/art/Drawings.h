// SPDX-License-Identifier: MIT
// The program's pictures, drawn at any pixel size: the faces of the tray icon, the button
// glyphs, the window icon and the hand-drawn help pictures.
#pragma once

#include <QImage>

// The faces the tray icon shows: stopped (gray), trying (red), and the four frames of the
// answered (green) animation, whose smile grows to a grin and ends in a wink.
enum class Face { Gray, Red, Smile, WideSmile, Grin, Wink };

QImage DrawFace(Face face, int size);
QImage DrawWindowIcon(int size);

// The button glyphs, at 1x or at 2x for screens scaled by two: the same drawing, finer.
QImage DrawStartGlyph(int scale);       // green check mark, 18 x 18 at 1x
QImage DrawStopGlyph(int scale);        // red no-entry sign, 18 x 18 at 1x
QImage DrawAlarmClockGlyph(int scale);  // 16 x 16 at 1x
// The look of a disabled glyph: its dark lines engraved in gray, everything else left out.
QImage DrawDisabledGlyph(const QImage& glyph, int scale);

// The task bar with the gray face in its notification area and the icon's hint above it.
QImage DrawTaskBarWithHint(const QString& hint);
// A 32-pixel face centred in a picture of the given width, 33 pixels high.
QImage DrawFacePicture(Face face, int width);
