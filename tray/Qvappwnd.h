// SPDX-License-Identifier: MIT
// The program's hidden top-level window, under which the application's own window is parked to
// keep it off the task bar. Made once, on first demand, never shown, kept until the program ends.
#pragma once

#include <QPointer>
#include <QWidget>

// The hidden window, made on the first call; nullptr for good if it could not be made.
QWidget* QvApplicationHandle();
// Whether QvApplicationHandle has made (or tried to make) the window.
bool QvShouldHideApplicationWindow();

// The state behind the two functions above, one per program; a class so that tests can make
// their own.
class TQvApplicationWindow {
 public:
  QWidget* Handle();
  bool ShouldHideApplicationWindow() const { return FCreationDone; }

 private:
  bool FCreationDone = false;
  QPointer<QWidget> FAppWindowHandle;  // the platform deletes it as the application object ends
};
