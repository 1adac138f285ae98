// SPDX-License-Identifier: MIT
#include "tray/QvWindowUtilities.h"

// Reads the keys and buttons in one platform query, so all six flags describe the same moment, and
// copies each Qt flag onto its own member.
TShiftState QvShiftState() {
  const PointerState pressed = WindowOperations::Get().PressedKeysAndButtons();
  TShiftState shift;
  shift.setFlag(ssShift, pressed.keys.testFlag(Qt::ShiftModifier));
  shift.setFlag(ssCtrl, pressed.keys.testFlag(Qt::ControlModifier));
  shift.setFlag(ssAlt, pressed.keys.testFlag(Qt::AltModifier));
  shift.setFlag(ssLeft, pressed.buttons.testFlag(Qt::LeftButton));
  shift.setFlag(ssMiddle, pressed.buttons.testFlag(Qt::MiddleButton));
  shift.setFlag(ssRight, pressed.buttons.testFlag(Qt::RightButton));
  return shift;
}

void BringWindowToFront(WindowRef window) {
  WindowOperations::Get().BringToFront(window);
}

bool GetMinimizeAnimation() {
  return WindowOperations::Get().MinimizeAnimation();
}

void SetMinimizeAnimation(bool on) {
  WindowOperations::Get().SetMinimizeAnimation(on);
}

void ShowWindowNoAnimation(WindowRef window, WindowShow command) {
  // Only an animation that was on is switched off and back on, so a desktop that has it off is
  // never touched.
  const bool was = GetMinimizeAnimation();
  if (was) SetMinimizeAnimation(false);
  WindowOperations::Get().Show(window, command);
  if (was) SetMinimizeAnimation(true);
}
