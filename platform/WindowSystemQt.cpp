// SPDX-License-Identifier: MIT
#include "platform/WindowSystem.h"

#include <QGuiApplication>

// Reads the keys from Qt's live query and the buttons from QGuiApplication, keeping only Shift,
// Control, Alt and the left, middle and right buttons, the set the X11 backend also reports.
PointerState QtWindowSystem::PressedKeysAndButtons() {
  PointerState state;
  const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
  state.keys = keys & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  state.buttons =
      QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::MiddleButton | Qt::RightButton);
  return state;
}

std::unique_ptr<WindowSystem> WindowSystem::ForThisSession() {
  // With no X11 display the X11 factory gives null and the Qt backend is used instead.
  if (std::unique_ptr<WindowSystem> x11 = MakeX11WindowSystem()) return x11;
  return std::make_unique<QtWindowSystem>();
}
