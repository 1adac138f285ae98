// SPDX-License-Identifier: MIT
// What the tray component asks of the desktop: cursor, keys and buttons, the screen, and a few
// operations on the program's windows.
//
// A window is one of the program's forms (a top-level QWidget; nullptr is none and every
// operation ignores it) or one of two windows that Qt has no object for:
//   ApplicationWindow  the program's presence on the task bar, as one window of its own: shown or
//                      hidden, parked or not, and minimized while the main window is. The
//                      program's forms carry task-bar entries only while it is shown and not
//                      parked.
//   DesktopWindow      the screen behind every window.
//
// How each operation maps onto Qt, and X11 where Qt has no word for it
// (WindowOperationsQt.cpp):
//   CursorPos               QCursor::pos(), screen pixels; while a tray report is delivered,
//                           where the notification area says the click was (TrayReports.h).
//   PressedKeysAndButtons   X11: XQueryPointer on the root window, which reads the server's present
//                           state (Shift, Control, Mod1 = Alt, buttons 1-3). Elsewhere
//                           QGuiApplication::queryKeyboardModifiers() and mouseButtons(), which on
//                           Wayland and offscreen only know what the last input event said.
//   BringToFront  form      a minimized form is restored (its restore, as the user's, raises
//                           the restore notification), then QWidget::raise() + activateWindow()
//                           (_NET_ACTIVE_WINDOW on X11).
//                 app.      nothing: it has no window on the screen (showing it activates the main
//                           window; see Show).
//                 desktop   X11: the input focus goes to the root window, but only away from a
//                           window of ours: another program's focus is never taken. Elsewhere
//                           nothing (no protocol for it).
//   Show  form              Hide: hide(); ShowNormal: showNormal() + activateWindow();
//                           Minimize: showMinimized().
//         app.              Hide: the task-bar entries go. ShowNormal: they come back (unless
//                           parked), a minimized main window is restored, the main window is
//                           activated. Minimize: the main window is minimized, shown or not.
//   SetApplicationWindowParked
//                           parked: the task-bar entries go; unparked: back while shown. No
//                           window is reparented: on X11 that would take a form off the screen.
//   Task-bar entries        X11: _NET_WM_STATE_SKIP_TASKBAR on every form: asked of the window
//                           manager by a client message while the form is mapped, written into the
//                           property just before Qt maps a form. Elsewhere nothing (no protocol).
//   ApplicationWindowVisible
//                           shown, not parked, and one of the forms visible.
//   ApplicationWindowMinimized
//                           the main window is minimized.
//   ActivateApplicationWindow
//                           activateWindow() of the main window while it is shown, not minimized.
//   RestoreApplication      a minimized main window is restored (and activated), stay-on-top
//                           windows are given back their state, and the restore notification is
//                           raised (ApplicationEvents).
//   NormalizeTopMosts       X11: visible stay-on-top forms lose _NET_WM_STATE_ABOVE until the
//                           application is restored.
//   FreezeScreen            the visible forms stop drawing (QWidget::setUpdatesEnabled(false)) and
//                           task-bar changes wait until the release, so nothing flickers while
//                           windows are hidden, shown and parked. One freeze at a time.
//   SetMainWindow           the user's minimize and restore of the main window (its window-state
//                           changes, not those made here) raise the application's minimize and
//                           restore notifications (ApplicationEvents), with qApp as Sender.
//   Forms                   the top-level widgets of type Window or Dialog that the window manager
//                           sees, in the order their native windows were made; not the hidden
//                           windows below.
//   MinimizeAnimation,      Linux desktops keep their window animations in the compositor's own
//   SetMinimizeAnimation    settings, which a program cannot switch for a single call without
//                           rewriting the user's configuration. So the backend reports the
//                           animation as off and leaves the desktop's settings alone.
//   ScreenSize              the primary screen's geometry; empty without a screen.
//   CreateHiddenTopLevel    a parentless QWidget with a native window (winId()), never shown;
//                           the backend deletes it just before the application object ends.
#pragma once

#include "core/Service.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

#include <cstdint>

class QWidget;

struct PointerState {
  Qt::KeyboardModifiers keys;  // only Shift, Control and Alt are reported
  Qt::MouseButtons buttons;    // only Left, Middle and Right are reported
};

enum class WindowShow { Hide, ShowNormal, Minimize };

enum class WindowKind : uint8_t { Form, Application, Desktop };

// A form, or one of the two windows Qt has no object for (see above).
class WindowRef {
 public:
  constexpr WindowRef(QWidget* form) : kind_(WindowKind::Form), form_(form) {}  // any form
  constexpr explicit WindowRef(WindowKind kind) : kind_(kind) {}

  constexpr WindowKind Kind() const { return kind_; }
  // The form; nullptr for the other two.
  constexpr QWidget* Form() const { return form_; }

 private:
  WindowKind kind_;
  QWidget* form_ = nullptr;
};

inline constexpr WindowRef ApplicationWindow{WindowKind::Application};
inline constexpr WindowRef DesktopWindow{WindowKind::Desktop};

class WindowOperations : public Service<WindowOperations> {
 public:
  virtual ~WindowOperations() = default;

  virtual QPoint CursorPos() = 0;
  // The keys and buttons held down now, not as of the last input event.
  virtual PointerState PressedKeysAndButtons() = 0;
  virtual void BringToFront(WindowRef window) = 0;
  virtual void Show(WindowRef window, WindowShow command) = 0;
  virtual bool MinimizeAnimation() = 0;
  virtual void SetMinimizeAnimation(bool on) = 0;
  virtual QSize ScreenSize() = 0;
  // Gives nullptr when no window can be made (no widget application object).
  virtual QWidget* CreateHiddenTopLevel(const QRect& geometry) = 0;

  // The application window.
  virtual void SetApplicationWindowParked(bool parked) = 0;
  virtual bool ApplicationWindowVisible() = 0;
  virtual bool ApplicationWindowMinimized() = 0;
  virtual void ActivateApplicationWindow() = 0;
  // Restores a minimized application, which raises the restore notification; nothing otherwise.
  virtual void RestoreApplication() = 0;
  // The program's stay-on-top windows become ordinary ones until the application is restored.
  virtual void NormalizeTopMosts() = 0;
  virtual void FreezeScreen(bool frozen) = 0;

  // The program's main window (none at first): its minimize and restore are the application's.
  virtual void SetMainWindow(QWidget* window) = 0;
  virtual QWidget* MainWindow() = 0;
  // The program's forms, visible or not.
  virtual QList<QWidget*> Forms() = 0;

  static WindowOperations& Default();
};
