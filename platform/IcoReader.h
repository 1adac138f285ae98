// SPDX-License-Identifier: MIT
// Qt's reader of ICO files, found among the image plugins once. A QImageReader looks its plugin
// up among all of them for every file it reads, which an animation does at every frame.
#pragma once

#include <QImageIOHandler>

#include <memory>

class QIODevice;

// A reader of the icon file on the device; null when the device holds no icon, or when no
// image plugin reads ICO files (*error says which).
std::unique_ptr<QImageIOHandler> IcoReader(QIODevice* device, QString* error);
