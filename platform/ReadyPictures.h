// SPDX-License-Identifier: MIT
// An icon of a few pictures decoded beforehand, handed out as they are. QIcon's own engine keeps
// every picture it hands out in Qt's pixmap cache, under a key of that picture: an icon made anew
// for each animation frame would leave a new entry behind at every step. This one puts nothing in
// any cache, so an icon that is gone leaves nothing behind.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

// A picture asked for at a size the icon does not hold is scaled down from the smallest larger
// one (up from the largest, when none is larger), at each request.
QIcon ReadyPicturesIcon(QList<QPixmap> pictures);
