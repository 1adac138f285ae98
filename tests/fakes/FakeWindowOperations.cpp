// SPDX-License-Identifier: MIT
#include "fakes/FakeWindowOperations.h"

#include "core/ApplicationEvents.h"
#include "core/Exceptions.h"

#include <QCoreApplication>

// Every show is recorded, whatever the window; only the application window's state changes. names
// follows the order Hide, ShowNormal, Minimize.
void FakeWindowOperations::Show(WindowRef window, WindowShow command) {
  static const char* const names[] = {"hide", "normal", "minimize"};
  Record("show " + Name(window) + ' ' + names[static_cast<int>(command)]);
  if (window.Kind() != WindowKind::Application) return;
  switch (command) {
    case WindowShow::Hide:
      applicationShown = false;
      break;
    case WindowShow::ShowNormal:
      applicationShown = true;
      applicationMinimized = false;
      break;
    // Minimize leaves applicationShown as it was, so the application can be minimized and still
    // count as visible.
    case WindowShow::Minimize:
      applicationMinimized = true;
      break;
  }
}

void FakeWindowOperations::SetMinimizeAnimation(bool on) {
  minimizeAnimation = on;
  Record(on ? "animation on" : "animation off");
}

// The attempt is counted and its geometry kept even when it fails, so a test can check the
// request. Created widgets are owned by hiddenWindows_ and live as long as this fake.
QWidget* FakeWindowOperations::CreateHiddenTopLevel(const QRect& geometry) {
  ++hiddenWindowsCreated;
  lastHiddenGeometry = geometry;
  if (failHiddenWindow) return nullptr;
  hiddenWindows_.push_back(std::make_unique<QWidget>());
  hiddenWindows_.back()->setGeometry(geometry);
  return hiddenWindows_.back().get();
}

void FakeWindowOperations::SetApplicationWindowParked(bool parked) {
  Record(parked ? "park application" : "unpark application");
  applicationParked = parked;
}

// Restoring an application that is not minimized is only recorded. Otherwise it clears the flag
// and raises Restored on the Qt application object.
void FakeWindowOperations::RestoreApplication() {
  Record("restore application");
  if (!applicationMinimized) return;
  applicationMinimized = false;
  ApplicationEvents::Get().Restored(QCoreApplication::instance());
}

void FakeWindowOperations::FreezeScreen(bool frozen) {
  Record(frozen ? "freeze screen" : "release screen");
  screenFrozen = frozen;
}

// The call is appended before the throw, so calls also lists the one that failed.
void FakeWindowOperations::Record(const QString& call) {
  calls.append(call);
  if (call == failAt) throw Exception("failed: " + call);
}

// Form windows are named by their object name: "unnamed" when it is empty, and "none" when there
// is no widget.
QString FakeWindowOperations::Name(WindowRef window) {
  switch (window.Kind()) {
    case WindowKind::Application:
      return QStringLiteral("application");
    case WindowKind::Desktop:
      return QStringLiteral("desktop");
    case WindowKind::Form:
      break;
  }
  const QWidget* form = window.Form();
  if (!form) return QStringLiteral("none");
  return form->objectName().isEmpty() ? QStringLiteral("unnamed") : form->objectName();
}
