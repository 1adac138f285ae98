// SPDX-License-Identifier: MIT
// A desktop whose cursor, keys and minimize animation a test sets, and which records what was
// done to its windows.
#pragma once

#include "WindowOperations.h"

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
  void BringToFront(QWidget* window) override { calls.append("front " + Name(window)); }
  void Show(QWidget* window, WindowShow command) override;
  bool MinimizeAnimation() override { return minimizeAnimation; }
  void SetMinimizeAnimation(bool on) override;
  QSize ScreenSize() override { return screen; }
  // A plain widget that never gets a native window; nullptr while failHiddenWindow is set.
  QWidget* CreateHiddenTopLevel(const QRect& geometry) override;

  QPoint cursor;
  PointerState pressed;
  bool minimizeAnimation = false;
  QSize screen{1024, 768};
  bool failHiddenWindow = false;

  QStringList calls;  // "front W", "show W hide|normal|minimize", "animation on|off"
  int hiddenWindowsCreated = 0;
  QRect lastHiddenGeometry;

 private:
  static QString Name(const QWidget* window);
  std::vector<std::unique_ptr<QWidget>> hiddenWindows_;
};
