// SPDX-License-Identifier: MIT
// A tray icon owned by a form, on fakes of the desktop: a recording notification area, message
// windows whose posts wait for the test, and the fake clock.
#pragma once

#include "fakes/FakeErrorReport.h"
#include "fakes/FakeMessageWindows.h"
#include "fakes/FakeNotificationArea.h"
#include "fakes/FakeTimerSystem.h"
#include "fakes/FakeWindowOperations.h"
#include "fakes/QtPrinters.h"
#include "tray/Qvtray95.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

inline QIcon SolidIcon(const QColor& colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(colour);
  return QIcon(pixmap);
}

class TrayIconFixture : public testing::Test {
 protected:
  // Shown, showing the red face of tsEnabled, with a gray one for tsDisabled.
  void ShowRedAndGray() {
    icon->SetIcon(red);
    icon->SetDisabledIcon(gray);
    icon->SetActive(true);
  }
  // The icon as its message window sees it: the posted-event slot, the timer manager and the
  // queries that decode a press.
  IQvTrayIcon& MsgWindowView() { return *icon; }
  TNotifyEvent Count(int& counter) {
    return TNotifyEvent([&counter](QObject*) { ++counter; });
  }

  FakeTimerSystem clock;
  FakeMessageWindows windows;
  FakeNotificationArea area;
  FakeWindowOperations desktop;
  FakeErrorReport errors;
  QWidget form;
  TQvTrayIcon95* icon = new TQvTrayIcon95(&form);  // the form destroys it
  const QIcon red = SolidIcon(Qt::red);
  const QIcon gray = SolidIcon(Qt::gray);
};
