// SPDX-License-Identifier: MIT
#include "tray/Qvappwnd.h"

#include "platform/WindowOperations.h"

namespace {

TQvApplicationWindow& ProgramWindow() {
  static TQvApplicationWindow window;
  return window;
}

}  // namespace

QWidget* QvApplicationHandle() {
  return ProgramWindow().Handle();
}

bool QvShouldHideApplicationWindow() {
  return ProgramWindow().ShouldHideApplicationWindow();
}

QWidget* TQvApplicationWindow::Handle() {
  if (FCreationDone) return FAppWindowHandle;
  WindowOperations& desktop = WindowOperations::Get();
  const QSize screen = desktop.ScreenSize();
  // 50 by 50 with its top-left corner at the centre of the screen; it is never shown anyway.
  FAppWindowHandle =
      desktop.CreateHiddenTopLevel(QRect(screen.width() / 2, screen.height() / 2, 50, 50));
  if (FAppWindowHandle) FAppWindowHandle->setObjectName(QStringLiteral("TQvApplication"));
  FCreationDone = true;  // a failed creation is not tried again
  return FAppWindowHandle;
}
