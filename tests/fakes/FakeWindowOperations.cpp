// SPDX-License-Identifier: MIT
#include "FakeWindowOperations.h"

void FakeWindowOperations::Show(QWidget* window, WindowShow command) {
  static const char* const names[] = {"hide", "normal", "minimize"};
  calls.append("show " + Name(window) + ' ' + names[static_cast<int>(command)]);
}

void FakeWindowOperations::SetMinimizeAnimation(bool on) {
  minimizeAnimation = on;
  calls.append(on ? "animation on" : "animation off");
}

QWidget* FakeWindowOperations::CreateHiddenTopLevel(const QRect& geometry) {
  ++hiddenWindowsCreated;
  lastHiddenGeometry = geometry;
  if (failHiddenWindow) return nullptr;
  hiddenWindows_.push_back(std::make_unique<QWidget>());
  hiddenWindows_.back()->setGeometry(geometry);
  return hiddenWindows_.back().get();
}

QString FakeWindowOperations::Name(const QWidget* window) {
  if (!window) return QStringLiteral("none");
  return window->objectName().isEmpty() ? QStringLiteral("unnamed") : window->objectName();
}
