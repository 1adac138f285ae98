// SPDX-License-Identifier: MIT
#include "app/Vantor.h"

#include "app/Pictures.h"
#include "app/TerminationRequests.h"
#include "app/VantorForm.h"
#include "core/ErrorReport.h"
#include "platform/ProfileStore.h"
#include "platform/SingleInstance.h"
#include "platform/WindowOperations.h"

#include <QApplication>
#include <QScopeGuard>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Saves the interval for an end no one can refuse. When that fails, says why on standard
// error, since no one may be left to read a box, and gives false.
bool SavedBeforeEnd(TVantorForm& form) {
  const QString failure = form.SaveBeforeEnd();
  if (failure.isEmpty()) return true;
  const QString why = QApplication::applicationDisplayName() + QStringLiteral(": ") + failure +
                      QStringLiteral(" (") + ProfileStore::Get().WriteError() +
                      QStringLiteral("); the interval is not kept\n");
  std::fputs(why.toLocal8Bit().constData(), stderr);
  return false;
}

// Qt ends the process with exit() when the display goes (the X connection breaks), with the
// main window still open: the interval is saved on the way out.
void SaveAtExit() {
  if (VantorForm && !VantorForm->Closed()) SavedBeforeEnd(*VantorForm);
}

}  // namespace

int Vantor() {
  // The windows' captions end with it, so Qt appends nothing to them on X11; message boxes
  // take it as their caption.
  QApplication::setApplicationDisplayName(QStringLiteral("Wirevane V1.2"));
  // Desktops find the menu entry of a window by this name (the Wayland app ID, for one).
  QGuiApplication::setDesktopFileName(QStringLiteral(WIREVANE_APP_ID));
  // Hidden, with only its tray icon on the screen, is this program's usual state: only closing
  // the main window ends it, never the closing of some last visible window (an error report).
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setStyle(new DeferredIconsStyle);

  // One Wirevane per desktop session: a later start brings the running one's window to the
  // front, as its Show command does, and ends.
  const SingleInstance::Outcome place = SingleInstance::Get().Claim([] {
    if (VantorForm) RunReported([] { VantorForm->Show1Click(VantorForm); });
  });
  if (place == SingleInstance::Outcome::ShownElsewhere) return 0;
  if (place == SingleInstance::Outcome::Unanswered) {
    std::fputs("Wirevane runs in this session already but does not answer\n", stderr);
    return 1;
  }
  const auto leave = qScopeGuard([] { SingleInstance::Get().Release(); });

  std::unique_ptr<TVantorForm> form;
  RunReported([&] { form = std::make_unique<TVantorForm>(); });
  if (!form) return 0;
  VantorForm = form.get();
  // Its minimize and restore are the application's, which the tray icon answers.
  WindowOperations::Get().SetMainWindow(form.get());

  // A termination signal and the end of the desktop session end the program whatever happens:
  // the interval is saved when it can be, else the exit code says it was not. Closing by the
  // user is another matter: a failed save keeps the window open, with the error report.
  int exitCode = 0;
  const auto end = [&form, &exitCode] {
    if (form->Closed()) return;
    if (!SavedBeforeEnd(*form)) exitCode = 1;
    QCoreApplication::exit(exitCode);
  };
  std::unique_ptr<TerminationRequests> terminationRequests;
  RunReported([&] { terminationRequests = std::make_unique<TerminationRequests>(end); });
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, form.get(), end);
  [[maybe_unused]] static const bool savingAtExit = std::atexit(SaveAtExit) == 0;

  form->show();
  QApplication::exec();
  VantorForm = nullptr;
  return exitCode;
}
