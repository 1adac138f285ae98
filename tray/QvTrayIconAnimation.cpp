// SPDX-License-Identifier: MIT
#include "QvTrayIconAnimation.h"

#include "Exceptions.h"
#include "QvIconFiles.h"
#include "Qvtray95.h"
#include "ReadyPictures.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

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
  try {
    FCurrentIcon = FAnimation->Options() == aoIconsAreFiles ? QvLoadIconFile(QvIconFilePath(name))
                                                            : QvLoadIconResource(name);
  } catch (const EFOpenError&) {
    // The picture on show stays.
  }
}

namespace {

// Every picture the reader finds, as one icon; a null icon when it finds none. The icon keeps
// its pictures out of Qt's pixmap cache: a frame is read anew at every step.
QIcon ReadIcon(QImageReader& reader) {
  QList<QPixmap> pictures;
  do {
    const QImage image = reader.read();
    if (image.isNull()) break;
    pictures << QPixmap::fromImage(image);
  } while (reader.jumpToNextImage());
  return pictures.isEmpty() ? QIcon() : ReadyPicturesIcon(pictures);
}

}  // namespace

QIcon QvLoadIconFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                          .arg(QFileInfo(fileName).absoluteFilePath(), file.errorString()));
  QImageReader reader(&file, "ico");
  const QIcon icon = ReadIcon(reader);
  if (icon.isNull())
    throw Exception(QStringLiteral("\"%1\" is not an icon: %2")
                        .arg(QFileInfo(fileName).absoluteFilePath(), reader.errorString()));
  return icon;
}

QString QvIconResourcePath(const QString& name) {
  QString upper = name;
  for (QChar& c : upper)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
  return QStringLiteral(":/icons/") + upper;
}

QIcon QvLoadIconResource(const QString& name) {
  QImageReader reader(QvIconResourcePath(name));
  return ReadIcon(reader);  // no such resource, or no icon in it: an empty icon
}
