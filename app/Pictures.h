// SPDX-License-Identifier: MIT
// The window's pictures, each read by the reader of its own format (named by the file's suffix)
// with no guessing: Qt guesses a picture's format by offering it to every image plugin, which
// loads them all, although a PNG needs none.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QProxyStyle>
#include <QString>

QPixmap ReadPicture(const QString& path);

// A button's glyph, with the picture it shows while disabled when it has one; each with its
// drawing at twice the size (NAME@2x.png) when there is one.
QIcon GlyphIcon(const QString& path, const QString& disabledPath = {});

// The application's style, whose standard icons are read only when first painted. Qt's own
// widgets ask for some at their creation although they seldom show them (the menu bar for its
// extension button), and the style reads them with guessing.
class DeferredIconsStyle : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};
