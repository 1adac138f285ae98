// SPDX-License-Identifier: MIT
// Hiding and showing the whole application, closing forms, and watching a form's closing: the
// operations of the tray icon that act on the application window (WindowOperations.h).
#include "core/Exceptions.h"
#include "platform/WindowOperations.h"
#include "tray/Qvappwnd.h"
#include "tray/Qvtray95.h"

#include <QPointer>
#include <QWidget>

namespace {

// Nesting depth of LockScreenUpdates(true), for all tray icons together.
int ScreenLockCount = 0;

WindowOperations& Desktop() {
  return WindowOperations::Get();
}

void ShowWindow(WindowRef window, WindowShow command) {
  Desktop().Show(window, command);
}

// The program's hidden window is the parking place. It is made on the first park, so that tray
// icons made from then on start with the application window hidden.
void ParkApplicationWindow() {
  QvApplicationHandle();
  Desktop().SetApplicationWindowParked(true);
}

void UnparkApplicationWindow() {
  Desktop().SetApplicationWindowParked(false);
}

void HideParkedApplicationWindow() {
  ParkApplicationWindow();
  ShowWindow(ApplicationWindow, WindowShow::Hide);
}

// Visible and brought to the front.
void ShowForm(QWidget* form) {
  form->show();
  BringWindowToFront(form);
}

// Runs last after steps, also when they fail; the failure then goes on to the caller.
template <typename Steps, typename Last>
void RunThenAlways(Steps steps, Last last) {
  try {
    steps();
  } catch (...) {
    last();
    throw;
  }
  last();
}

}  // namespace

void TQvTrayIcon95::ApplicationMinimize(QObject*) {
  if (FActive && FOptions.testFlag(toMinimizeToTray)) HideApplication();
  FireEvent(FOnAppMinimize);
}

void TQvTrayIcon95::ApplicationRestore(QObject*) {
  if (FActive) ShowApplication();
  FireEvent(FOnAppRestore);
}

void TQvTrayIcon95::ShowApplication() {
  PostEvent(TNotifyEvent(this, &TQvTrayIcon95::DoShowApplication));
}

void TQvTrayIcon95::DoShowApplication(QObject*) {
  LockTaskBarUpdates(true);
  BringWindowToFront(ApplicationWindow);
  // Raises the restore notification, which asks for one more run while the icon is active.
  if (Desktop().ApplicationWindowMinimized()) Desktop().RestoreApplication();
  QWidget* const mainForm = Desktop().MainWindow();
  if (!mainForm) {
    UnparkApplicationWindow();
    LockScreenUpdates(false);
    return;
  }
  RunThenAlways(
      [&] {
        if (!mainForm->isVisible()) ShowForm(mainForm);
        if (FOptions.testFlag(toHideTaskBarIconOnShowApp)) {
          ShowWindow(ApplicationWindow, WindowShow::Hide);
          ShowWindow(mainForm, WindowShow::ShowNormal);
          NotifyOnFormClose(mainForm);
        } else {
          ShowWindow(ApplicationWindow, WindowShow::ShowNormal);
        }
        UnparkApplicationWindow();
      },
      [this] { LockScreenUpdates(false); });
}

void TQvTrayIcon95::HideApplication() {
  if (!FOptions.testFlag(toCloseFormsOnHideApp)) {
    PostEvent(TNotifyEvent(this, &TQvTrayIcon95::DoHideApplication));
    return;
  }
  LockScreenUpdates(true);
  ParkApplicationWindow();
  // A form's close handler may delete other forms.
  const QList<QWidget*> forms = Desktop().Forms();
  const QList<QPointer<QWidget>> watched(forms.begin(), forms.end());
  for (auto form = watched.rbegin(); form != watched.rend(); ++form)
    if (*form && (*form)->isVisible()) CloseForm(*form);
  DoHideAppTaskBarIcon(this);
  ParkApplicationWindow();
  LockScreenUpdates(false);
}

void TQvTrayIcon95::DoHideApplication(QObject*) {
  LockScreenUpdates(true);
  ParkApplicationWindow();
  Desktop().NormalizeTopMosts();
  Desktop().ActivateApplicationWindow();
  ShowWindowNoAnimation(ApplicationWindow, WindowShow::Minimize);
  FireEvent(FOnAppMinimize);
  ShowWindow(ApplicationWindow, WindowShow::Hide);
  if (QWidget* mainForm = Desktop().MainWindow()) ShowWindow(mainForm, WindowShow::Hide);
  LockScreenUpdates(false);
  DoHideAppTaskBarIcon(this);
}

void TQvTrayIcon95::CloseForm(QWidget* form) {
  if (!form) throw EInvalidOperation(QStringLiteral("You cant hide a \"nil\" form !"));
  const bool wasHidden = ApplicationIsHidden();
  const bool isMainForm = form == Desktop().MainWindow();
  const QPointer<QWidget> closing(form);  // its close may delete it
  LockScreenUpdates(true);
  RunThenAlways(
      [&] {
        if (wasHidden) HideParkedApplicationWindow();
        // The main form is only hidden: closing it would end the program.
        if (isMainForm)
          form->hide();
        else
          form->close();
      },
      [&] {
        LockScreenUpdates(false);
        if (wasHidden || isMainForm)
          PostEventFromObject(TNotifyEvent(this, &TQvTrayIcon95::DoHideAppTaskBarIcon), closing);
      });
}

void TQvTrayIcon95::DoHideAppTaskBarIcon(QObject*) {
  LockScreenUpdates(true);
  RunThenAlways(
      [] {
        HideParkedApplicationWindow();
        UnparkApplicationWindow();
      },
      [this] { LockScreenUpdates(false); });
}

void TQvTrayIcon95::LockScreenUpdates(bool lock) {
  ScreenLockCount += lock ? 1 : -1;
  // The desktop keeps one freeze: asking again while frozen changes nothing.
  if (ScreenLockCount == 1)
    Desktop().FreezeScreen(true);
  else if (ScreenLockCount == 0)
    Desktop().FreezeScreen(false);
}

void TQvTrayIcon95::LockTaskBarUpdates(bool lock) {
  if (lock) {
    LockScreenUpdates(true);
    ParkApplicationWindow();
  } else {
    ShowWindow(ApplicationWindow, WindowShow::Hide);
    UnparkApplicationWindow();
    LockScreenUpdates(false);
  }
}

bool TQvTrayIcon95::ApplicationIsHidden() {
  return !Desktop().ApplicationWindowVisible();
}

bool TQvTrayIcon95::NotifyOnFormClose(QWidget* form) {
  if (!form) return false;
  // The form may outlive this icon: a gone icon is not reached.
  const QPointer<TQvTrayIcon95> self(this);
  TQvNotifyOnFormClose::AddCloseEvent(form, TNotifyEvent([self](QObject* sender) {
                                        if (self) self->FormOnCloseNotification(sender);
                                      }));
  return true;
}

void TQvTrayIcon95::FormOnCloseNotification(QObject* sender) {
  const bool wasHidden = ApplicationIsHidden();
  const QPointer<QObject> closing(sender);
  LockScreenUpdates(true);
  RunThenAlways(
      [&] {
        if (wasHidden) HideParkedApplicationWindow();
      },
      [&] {
        LockScreenUpdates(false);
        if (wasHidden)
          PostEventFromObject(TNotifyEvent(this, &TQvTrayIcon95::DoHideAppTaskBarIcon), closing);
      });
}

void TQvTrayIcon95::RefreshTaskList() {
  if (ApplicationIsHidden() && !Desktop().ApplicationWindowMinimized()) {
    for (QWidget* form : Desktop().Forms())
      if (form->isVisible()) return;
  }
  BringWindowToFront(DesktopWindow);
}

void TQvNotifyOnFormClose::AddCloseEvent(QWidget* form, TNotifyEvent event) {
  for (QObject* component : form->children())
    if (dynamic_cast<TQvNotifyOnFormClose*>(component)) return;
  new TQvNotifyOnFormClose(form, std::move(event));  // the form owns it
}

TQvNotifyOnFormClose::TQvNotifyOnFormClose(QWidget* form, TNotifyEvent event)
    : QObject(form),
      FForm(form),
      FOldOnClose(FormCloseHandler(form)),
      FOnFormClose(std::move(event)) {
  SetFormCloseHandler(form, TCloseEvent(this, &TQvNotifyOnFormClose::DoFormOnClose));
}

void TQvNotifyOnFormClose::DoFormOnClose(QObject* sender, TCloseAction& action) {
  if (FOnFormClose) FOnFormClose(FForm);
  if (FOldOnClose) FOldOnClose(sender, action);
}
