// SPDX-License-Identifier: MIT
// The tray icon's animated state: a list of pictures shown one after the other at a fixed
// interval, loaded anew from files or from the program's resources at every step.
#pragma once

#include "tray/QvTimerManager.h"

#include <QIcon>
#include <QString>
#include <QStringList>

#include <cstdint>

class TQvTrayIcon95;

// One choice, not a set.
enum TQvTrayIconAnimationOptions : uint8_t {
  aoIconsInExe = 0,    // the names are icon resources of the program (QvIconResourcePath)
  aoIconsAreFiles = 1  // the names are icon files; a bare name is looked up in the current folder
};

class TQvTrayIconAnimation {
 public:
  // Adds the animation's timer item, disabled, to the icon's timer manager.
  TQvTrayIconAnimation(TQvTrayIcon95& trayIcon, TQvTimerManager& timerManager);

  // Shows the first frame at once and, while the icon is animated, one frame per Interval.
  void StartAnimation();
  void StopAnimation();  // keeps the frame index
  // One step: OnAnimation, the frame at the index, then the index moves on.
  void AnimationEvent(QObject* sender);

  // Milliseconds, handed to the timer item as they are (meant to lie within 55..100000).
  int32_t Interval() const { return FInterval; }
  void SetInterval(int32_t value);
  const QStringList& Icons() const { return FIcons; }
  void SetIcons(const QStringList& value);
  TQvTrayIconAnimationOptions Options() const { return FOptions; }
  void SetOptions(TQvTrayIconAnimationOptions value) { FOptions = value; }

  // The frame that the next step loads.
  int32_t IconIndex() const { return FIconIndex; }
  // The timer item of the cycle, owned by the icon's timer manager.
  const TQvTimerItem* AnimationTimer() const { return FAnimationTimer; }

 private:
  bool Running() const;

  TQvTimerItem* FAnimationTimer;
  TQvTrayIcon95& FTrayIcon;
  int32_t FIconIndex = 0;
  int32_t FInterval = 1000;
  QStringList FIcons;
  TQvTrayIconAnimationOptions FOptions = aoIconsAreFiles;
};

// Reads the pictures of an icon file that the sizes need: for each size the smallest picture
// that covers it, or the largest when none does; every picture when no size is given. Throws
// EFOpenError when the file cannot be opened and Exception when it opens but holds no icon.
QIcon QvLoadIconFile(const QString& fileName, const QList<QSize>& sizes = {});

// Where an icon resource of the program lives: ":/icons/" and the name with a..z upper-cased.
QString QvIconResourcePath(const QString& name);
// The icon resource of that name, read as QvLoadIconFile reads a file; an empty icon when the
// program holds no such icon.
QIcon QvLoadIconResource(const QString& name, const QList<QSize>& sizes = {});
