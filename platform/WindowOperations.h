// SPDX-License-Identifier: MIT
// What the tray component asks of the desktop: cursor, keys and buttons, the screen, and a few
// operations on top-level windows. A window is the QWidget that is (or will be) its top level;
// nullptr stands for "no window of ours" and every operation ignores it.
//
// How each operation maps onto Qt, and X11 where Qt has no word for it
// (WindowOperationsQt.cpp):
//   CursorPos              QCursor::pos(), screen pixels.
//   PressedKeysAndButtons  X11: XQueryPointer on the root window, which reads the server's present
//                          state (Shift, Control, Mod1 = Alt, buttons 1-3). Elsewhere
//                          QGuiApplication::queryKeyboardModifiers() and mouseButtons(), which on
//                          Wayland and offscreen only know what the last input event said.
//   BringToFront           QWidget::raise() + activateWindow() (_NET_ACTIVE_WINDOW on X11).
//   Show                   hide(), showNormal() + activateWindow(), showMinimized().
//   MinimizeAnimation,     Linux desktops keep their window animations in the compositor's own
//   SetMinimizeAnimation   settings, which a program cannot switch for a single call without
//                          rewriting the user's configuration. So the backend reports the animation
//                          as off and leaves the desktop's settings alone.
//   ScreenSize             the primary screen's geometry; empty without a screen.
//   CreateHiddenTopLevel   a parentless QWidget with a native window (winId()) that is never shown;
//                          the backend deletes it just before the application object ends.
#pragma once

#include "Service.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

class QWidget;

struct PointerState {
  Qt::KeyboardModifiers keys;  // only Shift, Control and Alt are reported
  Qt::MouseButtons buttons;    // only Left, Middle and Right are reported
};

enum class WindowShow { Hide, ShowNormal, Minimize };

class WindowOperations : public Service<WindowOperations> {
 public:
  virtual ~WindowOperations() = default;

  virtual QPoint CursorPos() = 0;
  // The keys and buttons held down now, not as of the last input event.
  virtual PointerState PressedKeysAndButtons() = 0;
  virtual void BringToFront(QWidget* window) = 0;
  virtual void Show(QWidget* window, WindowShow command) = 0;
  virtual bool MinimizeAnimation() = 0;
  virtual void SetMinimizeAnimation(bool on) = 0;
  virtual QSize ScreenSize() = 0;
  // Gives nullptr when no window can be made (no widget application object).
  virtual QWidget* CreateHiddenTopLevel(const QRect& geometry) = 0;

  static WindowOperations& Default();
};
