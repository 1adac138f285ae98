// SPDX-License-Identifier: MIT
#include "app/Pictures.h"

#include <QFile>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

QPixmap ReadPicture(const QString& path) {
  QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

namespace {

// The picture, and its drawing at twice the size beside it (NAME@2x.SUFFIX) when there is one,
// which a screen at twice the scale shows.
void AddPicture(QIcon& icon, const QString& path, QIcon::Mode mode) {
  icon.addPixmap(ReadPicture(path), mode);
  const QFileInfo file(path);
  const QString twice = file.path() + '/' + file.completeBaseName() + "@2x." + file.suffix();
  if (QFile::exists(twice)) icon.addPixmap(ReadPicture(twice), mode);
}

}  // namespace

QIcon GlyphIcon(const QString& path, const QString& disabledPath) {
  QIcon icon;
  AddPicture(icon, path, QIcon::Normal);
  if (!disabledPath.isEmpty()) AddPicture(icon, disabledPath, QIcon::Disabled);
  return icon;
}

namespace {

// An icon made when it is first needed.
class DeferredIconEngine final : public QIconEngine {
 public:
  explicit DeferredIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}

  QIconEngine* clone() const override { return new DeferredIconEngine(make_); }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  QString iconName() override { return Icon().name(); }
  // Asked by widgets as they are made: answered without making the icon, which a style that has
  // one of its standard icons at all never gives null.
  bool isNull() override { return false; }

 private:
  const QIcon& Icon() {
    if (!icon_) icon_ = make_();
    return *icon_;
  }

  std::function<QIcon()> make_;
  std::optional<QIcon> icon_;
};

}  // namespace

QIcon DeferredIconsStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                       const QWidget* widget) const {
  // An option lives only during this call: an icon that depends on one is made at once.
  if (option) return QProxyStyle::standardIcon(standardIcon, option, widget);
  const QPointer<QStyle> base(baseStyle());
  // Only watched, so that an icon made after the widget went is made without it.
  const QPointer<QWidget> watched(const_cast<QWidget*>(widget));
  return QIcon(new DeferredIconEngine([base, standardIcon, watched] {
    return base ? base->standardIcon(standardIcon, nullptr, watched.data()) : QIcon();
  }));
}
