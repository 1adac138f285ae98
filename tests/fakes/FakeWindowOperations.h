// SPDX-License-Identifier: MIT
// A desktop whose cursor, keys and minimize animation a test sets, which records what was done
// to its windows, and which keeps the application window's state.
#pragma once

#include "platform/WindowOperations.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class FakeWindowOperations final : public WindowOperations {
 public:
  FakeWindowOperations() { WindowOperations::Override(this); }
  ~FakeWindowOperations() override { WindowOperations::Override(nullptr); }

  QPoint CursorPos() override { return cursor; }
  PointerState PressedKeysAndButtons() override { return pressed; }
  void BringToFront(WindowRef window) override { Record("front " + Name(window)); }
  void Show(WindowRef window, WindowShow command) override;
  bool MinimizeAnimation() override { return minimizeAnimation; }
  void SetMinimizeAnimation(bool on) override;
  QSize ScreenSize() override { return screen; }
  // A plain widget that never gets a native window; nullptr while failHiddenWindow is set.
  QWidget* CreateHiddenTopLevel(const QRect& geometry) override;

  void SetApplicationWindowParked(bool parked) override;
  // Shown and not parked; the forms are not consulted.
  bool ApplicationWindowVisible() override { return applicationShown && !applicationParked; }
  bool ApplicationWindowMinimized() override { return applicationMinimized; }
  void ActivateApplicationWindow() override { Record("activate application"); }
  // A minimized application is restored and raises the restore notification.
  void RestoreApplication() override;
  void NormalizeTopMosts() override { Record("normalize topmosts"); }
  void FreezeScreen(bool frozen) override;
  void SetMainWindow(QWidget* window) override { mainWindow = window; }
  QWidget* MainWindow() override { return mainWindow; }
  QList<QWidget*> Forms() override { return forms; }

  QPoint cursor;
  PointerState pressed;
  bool minimizeAnimation = false;
  QSize screen{1024, 768};
  bool failHiddenWindow = false;

  bool applicationShown = true;
  bool applicationParked = false;
  bool applicationMinimized = false;
  bool screenFrozen = false;
  QWidget* mainWindow = nullptr;
  QList<QWidget*> forms;
  // A call that throws an Exception once recorded, to show the steps that must run all the same.
  QString failAt;

  // "front W", "show W hide|normal|minimize", "animation on|off", "park|unpark application",
  // "activate application", "restore application", "normalize topmosts",
  // "freeze|release screen"; W is "application", "desktop", a form's object name or "none".
  QStringList calls;
  int hiddenWindowsCreated = 0;
  QRect lastHiddenGeometry;

 private:
  void Record(const QString& call);
  static QString Name(WindowRef window);
  std::vector<std::unique_ptr<QWidget>> hiddenWindows_;
};
