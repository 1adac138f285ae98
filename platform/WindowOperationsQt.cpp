// SPDX-License-Identifier: MIT
#include "WindowOperations.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <utility>
#include <vector>

// Xlib's macros (None, Bool, Status...) clash with Qt's names: include it after Qt.
#include <X11/Xlib.h>

namespace {

PointerState QueryX11Pointer(Display* display) {
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
  unsigned int mask = 0;
  XQueryPointer(display, XDefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX,
                &windowY, &mask);
  PointerState state;
  state.keys.setFlag(Qt::ShiftModifier, mask & ShiftMask);
  state.keys.setFlag(Qt::ControlModifier, mask & ControlMask);
  state.keys.setFlag(Qt::AltModifier, mask & Mod1Mask);
  state.buttons.setFlag(Qt::LeftButton, mask & Button1Mask);
  state.buttons.setFlag(Qt::MiddleButton, mask & Button2Mask);
  state.buttons.setFlag(Qt::RightButton, mask & Button3Mask);
  return state;
}

PointerState QueryQtPointer() {
  PointerState state;
  const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
  state.keys = keys & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  state.buttons =
      QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::MiddleButton | Qt::RightButton);
  return state;
}

// Qt destroys the native side of leftover top-level widgets but not the objects themselves.
std::vector<QPointer<QWidget>>& HiddenWindows() {
  static std::vector<QPointer<QWidget>> windows;
  return windows;
}

void DeleteHiddenWindows() {
  for (const QPointer<QWidget>& window : std::exchange(HiddenWindows(), {})) delete window.data();
}

class QtWindowOperations final : public WindowOperations {
 public:
  QPoint CursorPos() override { return QCursor::pos(); }

  PointerState PressedKeysAndButtons() override {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
      return QueryX11Pointer(x11->display());
    return QueryQtPointer();
  }

  void BringToFront(QWidget* window) override {
    if (!window) return;
    window->raise();
    window->activateWindow();
  }

  void Show(QWidget* window, WindowShow command) override {
    if (!window) return;
    switch (command) {
      case WindowShow::Hide:
        window->hide();
        break;
      case WindowShow::ShowNormal:
        window->showNormal();
        window->activateWindow();
        break;
      case WindowShow::Minimize:
        window->showMinimized();
        break;
    }
  }

  bool MinimizeAnimation() override { return false; }
  void SetMinimizeAnimation(bool) override {}

  QSize ScreenSize() override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
  }

  QWidget* CreateHiddenTopLevel(const QRect& geometry) override {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setGeometry(geometry);
    window->winId();  // a real native window, created without being shown
    if (HiddenWindows().empty()) qAddPostRoutine(DeleteHiddenWindows);
    HiddenWindows().emplace_back(window);
    return window;
  }
};

}  // namespace

WindowOperations& WindowOperations::Default() {
  static QtWindowOperations operations;
  return operations;
}
