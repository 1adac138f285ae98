// SPDX-License-Identifier: MIT
// The application object's minimize and restore notifications, one handler each for the whole
// program. Installing a handler replaces the one before; the main window raises them when the
// application is minimized or restored.
#pragma once

#include "core/Event.h"

class ApplicationEvents {
 public:
  static ApplicationEvents& Get() {
    static ApplicationEvents events;
    return events;
  }

  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;

  // Raised after the application has been minimized or restored; Sender is the raiser.
  void Minimized(QObject* sender) const { Raise(OnMinimize, sender); }
  void Restored(QObject* sender) const { Raise(OnRestore, sender); }

 private:
  ApplicationEvents() = default;
  // By value: a handler may install another one while it runs.
  static void Raise(TNotifyEvent event, QObject* sender) {
    if (event) event(sender);
  }
};
