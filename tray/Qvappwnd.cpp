// SPDX-License-Identifier: MIT
#include "Qvappwnd.h"

#include "WindowOperations.h"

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
  if (FCreationDone) return AppWindowHandle;
  WindowOperations& desktop = WindowOperations::Get();
  const QSize screen = desktop.ScreenSize();
  // 50 by 50 with its top-left corner at the centre of the screen; it is never shown anyway.
  AppWindowHandle =
      desktop.CreateHiddenTopLevel(QRect(screen.width() / 2, screen.height() / 2, 50, 50));
  if (AppWindowHandle) AppWindowHandle->setObjectName(QStringLiteral("TQvApplication"));
  FCreationDone = true;  // a failed creation is not tried again
  return AppWindowHandle;
}
