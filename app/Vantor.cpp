// SPDX-License-Identifier: MIT
#include "Vantor.h"

#include "ErrorReport.h"
#include "TerminationRequests.h"
#include "VantorForm.h"
#include "WindowOperations.h"

#include <QApplication>

#include <memory>

int Vantor() {
  // The windows' captions end with it, so Qt appends nothing to them on X11; message boxes
  // take it as their caption.
  QApplication::setApplicationDisplayName(QStringLiteral("Wirevane V1.2"));
  // Desktops find the menu entry of a window by this name (the Wayland app ID, for one).
  QGuiApplication::setDesktopFileName(QStringLiteral(WIREVANE_APP_ID));
  // Hidden, with only its tray icon on the screen, is this program's usual state: only closing
  // the main window ends it, never the closing of some last visible window (an error report).
  QApplication::setQuitOnLastWindowClosed(false);

  std::unique_ptr<TVantorForm> form;
  RunReported([&] { form = std::make_unique<TVantorForm>(); });
  if (!form) return 0;
  VantorForm = form.get();
  // Its minimize and restore are the application's, which the tray icon answers.
  WindowOperations::Get().SetMainWindow(form.get());

  // A termination signal, and a desktop session that ends the message loop, close the main
  // window the way its close box does: the interval is saved, then the icon goes with it.
  std::unique_ptr<TerminationRequests> terminationRequests;
  RunReported([&] {
    terminationRequests = std::make_unique<TerminationRequests>([&form] { form->close(); });
  });
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, form.get(), [&form] {
    if (!form->Closed()) form->close();
  });

  form->show();
  QApplication::exec();
  VantorForm = nullptr;
  return 0;
}
