// SPDX-License-Identifier: MIT
#include "platform/ReadyPictures.h"

#include <QIconEngine>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

class ReadyPicturesEngine final : public QIconEngine {
 public:
  // Null pictures are dropped and the rest sorted by area, so Nearest can take the first one that
  // covers a request; with none left, isNull reports the icon empty.
  explicit ReadyPicturesEngine(QList<QPixmap> pictures) : pictures_(std::move(pictures)) {
    pictures_.removeIf([](const QPixmap& picture) { return picture.isNull(); });
    std::sort(pictures_.begin(), pictures_.end(), [](const QPixmap& a, const QPixmap& b) {
      return a.width() * a.height() < b.width() * b.height();
    });
  }

  // The copy goes through the constructor again, whose filter and sort leave an already sorted
  // list as it is.
  QIconEngine* clone() const override { return new ReadyPicturesEngine(pictures_); }
  QString key() const override { return QStringLiteral("ReadyPictures"); }
  bool isNull() override { return pictures_.isEmpty(); }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const QPixmap& picture : pictures_) sizes << picture.size();
    return sizes;
  }

  // With 16x16, 32x32 and 64x64 held, a request for 24x24 finds 32x32 and scales it to 24x24; a
  // request for 100x100 finds 64x64, which fits, so 64x64 is returned unchanged.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    if (pictures_.isEmpty()) return {};
    const QSize held = Nearest(size).size();
    return held.width() <= size.width() && held.height() <= size.height()
               ? held
               : held.scaled(size, Qt::KeepAspectRatio);
  }

  // Scaling happens here at each call and is not kept; a held picture that already has the fitting
  // size is returned as it is.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    if (pictures_.isEmpty()) return {};
    const QPixmap& held = Nearest(size);
    const QSize fitting = actualSize(size, mode, state);
    return held.size() == fitting
               ? held
               : held.scaled(fitting, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }

  // The request is in device pixels: a 16x16 rect at ratio 2 asks for 32x32, which is drawn back
  // at 16x16, centred in the rect.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device()->devicePixelRatio();
    QPixmap picture = pixmap(rect.size() * ratio, mode, state);
    if (picture.isNull()) return;
    const QSize shown = picture.size() / ratio;
    painter->drawPixmap(QRect(rect.topLeft() + QPoint((rect.width() - shown.width()) / 2,
                                                      (rect.height() - shown.height()) / 2),
                              shown),
                        picture);
  }

 private:
  // The smallest picture that covers the size, or the largest when none does.
  const QPixmap& Nearest(const QSize& size) const {
    for (const QPixmap& picture : pictures_)
      if (picture.width() >= size.width() && picture.height() >= size.height()) return picture;
    return pictures_.last();
  }

  QList<QPixmap> pictures_;  // smallest first
};

}  // namespace

QIcon ReadyPicturesIcon(QList<QPixmap> pictures) {
  return QIcon(new ReadyPicturesEngine(std::move(pictures)));
}
