// SPDX-License-Identifier: MIT
// The tray unit's view of keys, buttons and windows.
#pragma once

#include "platform/WindowOperations.h"

#include <QFlags>

#include <cstdint>

// The mouse events' shift set. ssDouble is part of the set but never reported here.
enum TShiftStateMember : uint8_t {
  ssShift = 0x01,
  ssAlt = 0x02,
  ssCtrl = 0x04,
  ssLeft = 0x08,
  ssRight = 0x10,
  ssMiddle = 0x20,
  ssDouble = 0x40,
};
Q_DECLARE_FLAGS(TShiftState, TShiftStateMember)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

// The modifier keys and mouse buttons held down now.
TShiftState QvShiftState();

void BringWindowToFront(WindowRef window);
bool GetMinimizeAnimation();
void SetMinimizeAnimation(bool on);
// Shows, hides or minimizes with the desktop's minimize animation off for the call.
void ShowWindowNoAnimation(WindowRef window, WindowShow command);
