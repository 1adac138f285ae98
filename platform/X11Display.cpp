// SPDX-License-Identifier: MIT
#include "platform/X11Display.h"

#include <QGuiApplication>

// Null before a QGuiApplication exists or when it offers no X11 native interface.
_XDisplay* X11Display() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}
