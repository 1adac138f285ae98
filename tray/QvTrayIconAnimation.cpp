// SPDX-License-Identifier: MIT
#include "tray/QvTrayIconAnimation.h"

#include "core/Exceptions.h"
#include "platform/IcoReader.h"
#include "platform/NotificationArea.h"
#include "platform/ReadyPictures.h"
#include "tray/QvIconFiles.h"
#include "tray/Qvtray95.h"

#include <QFile>
#include <QFileInfo>
#include <QPixmap>

#include <algorithm>

TQvTrayIconAnimation::TQvTrayIconAnimation(TQvTrayIcon95& trayIcon, TQvTimerManager& timerManager)
    : FAnimationTimer(timerManager.AddTimer(
          false, 1000, TNotifyEvent(this, &TQvTrayIconAnimation::AnimationEvent))),
      FTrayIcon(trayIcon) {}

void TQvTrayIconAnimation::StartAnimation() {
  StopAnimation();
  FIconIndex = 0;
  AnimationEvent(nullptr);  // the first frame at once
  if (FTrayIcon.State() != tsAnimated) return;
  FAnimationTimer->SetInterval(FInterval);
  FAnimationTimer->SetEnabled(true);
}

void TQvTrayIconAnimation::StopAnimation() {
  FAnimationTimer->SetEnabled(false);
}

void TQvTrayIconAnimation::AnimationEvent(QObject*) {
  try {
    FTrayIcon.FireEvent(FTrayIcon.OnAnimation());
    FTrayIcon.LoadCurrentIcon();
  } catch (const EFOpenError&) {
    // A frame that cannot be opened is skipped; any other failure keeps the index, so the
    // next step tries the same frame again.
  }
  // The count is read anew: a handler may have replaced the list.
  FIconIndex = FIconIndex < FIcons.size() - 1 ? FIconIndex + 1 : 0;
}

bool TQvTrayIconAnimation::Running() const {
  return FTrayIcon.State() == tsAnimated && FTrayIcon.Active();
}

void TQvTrayIconAnimation::SetInterval(int32_t value) {
  if (value == FInterval) return;
  FInterval = value;
  if (Running()) StartAnimation();
}

void TQvTrayIconAnimation::SetIcons(const QStringList& value) {
  FIcons = value;
  if (Running()) FIconIndex = 0;  // the frame on show stays until the next step
}

void TQvTrayIcon95::LoadAnimationIcon(int index) {
  const QStringList& names = FAnimation->Icons();
  if (index < 0 || index >= names.size()) return;
  const QString& name = names.at(index);
  // A frame is read at every step: only the pictures the tray shows are decoded.
  const QList<QSize> sizes = NotificationArea::Get().PictureSizes();
  try {
    FCurrentIcon = FAnimation->Options() == aoIconsAreFiles
                       ? QvLoadIconFile(QvIconFilePath(name), sizes)
                       : QvLoadIconResource(name, sizes);
  } catch (const EFOpenError&) {
    // The picture on show stays.
  }
}

namespace {

// Which of the reader's pictures the sizes need, each once: for each size the smallest that
// covers it, else the largest.
QList<int> NeededPictures(QImageIOHandler& reader, const QList<QSize>& sizes) {
  QList<QSize> held;
  for (int index = 0; reader.jumpToImage(index); ++index)
    held << reader.option(QImageIOHandler::Size).toSize();
  QList<int> bySize;
  for (int index = 0; index < held.size(); ++index) bySize << index;
  if (sizes.isEmpty() || bySize.isEmpty()) return bySize;
  std::stable_sort(bySize.begin(), bySize.end(), [&](int a, int b) {
    return qint64(held[a].width()) * held[a].height() < qint64(held[b].width()) * held[b].height();
  });
  QList<int> needed;
  for (const QSize& size : sizes) {
    const auto covering = std::find_if(bySize.cbegin(), bySize.cend(), [&](int index) {
      return held[index].width() >= size.width() && held[index].height() >= size.height();
    });
    const int chosen = covering != bySize.cend() ? *covering : bySize.last();
    if (!needed.contains(chosen)) needed << chosen;
  }
  return needed;
}

// The pictures of an icon the sizes need, as one icon; a null icon when it holds none. Read by
// the ICO reader alone, so no other image plugin is asked whether the file is one of its own.
// The icon keeps its pictures out of Qt's pixmap cache: a frame is read anew at every step.
QIcon ReadIcon(QIODevice* device, const QList<QSize>& sizes, QString* error) {
  QString why;
  const std::unique_ptr<QImageIOHandler> reader = IcoReader(device, &why);
  QList<QPixmap> pictures;
  if (reader) {
    why = QStringLiteral("it holds no picture that can be read");
    for (int index : NeededPictures(*reader, sizes)) {
      QImage image;
      if (reader->jumpToImage(index) && reader->read(&image) && !image.isNull())
        pictures << QPixmap::fromImage(image);
    }
  }
  if (error) *error = why;
  return pictures.isEmpty() ? QIcon() : ReadyPicturesIcon(pictures);
}

}  // namespace

QIcon QvLoadIconFile(const QString& fileName, const QList<QSize>& sizes) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                          .arg(QFileInfo(fileName).absoluteFilePath(), file.errorString()));
  QString error;
  const QIcon icon = ReadIcon(&file, sizes, &error);
  if (icon.isNull())
    throw Exception(QStringLiteral("\"%1\" is not an icon: %2")
                        .arg(QFileInfo(fileName).absoluteFilePath(), error));
  return icon;
}

QString QvIconResourcePath(const QString& name) {
  QString upper = name;
  for (QChar& c : upper)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
  return QStringLiteral(":/icons/") + upper;
}

QIcon QvLoadIconResource(const QString& name, const QList<QSize>& sizes) {
  QFile resource(QvIconResourcePath(name));
  if (!resource.open(QIODevice::ReadOnly)) return {};
  return ReadIcon(&resource, sizes, nullptr);  // no icon in it: an empty icon
}
