// SPDX-License-Identifier: MIT
// The shift set from the keys and buttons held down, and showing a window without animation.
#include "fakes/FakeWindowOperations.h"
#include "tray/QvWindowUtilities.h"

#include <gtest/gtest.h>

// QvShiftState takes no arguments, so each case sets the input through the fake desktop's pressed
// state before the call. The table covers no input, each modifier alone, two buttons together, and
// all six flags at once.
TEST(QvShiftState, HoldsExactlyTheKeysAndButtonsHeldDown) {
  struct Case {
    Qt::KeyboardModifiers keys;
    Qt::MouseButtons buttons;
    TShiftState expected;
  } cases[] = {
      {Qt::ControlModifier, Qt::RightButton, ssCtrl | ssRight},
      {Qt::NoModifier, Qt::NoButton, {}},
      {Qt::ShiftModifier, Qt::NoButton, ssShift},
      {Qt::AltModifier, Qt::NoButton, ssAlt},
      {Qt::NoModifier, Qt::LeftButton | Qt::MiddleButton, ssLeft | ssMiddle},
      {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
       Qt::LeftButton | Qt::MiddleButton | Qt::RightButton,
       ssShift | ssCtrl | ssAlt | ssLeft | ssMiddle | ssRight},
  };
  FakeWindowOperations desktop;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys.toInt() << '/' << c.buttons.toInt());
    // The same fake serves every case, and this assignment replaces both halves, so nothing from
    // the previous case remains pressed.
    desktop.pressed = {c.keys, c.buttons};
    // The flags are compared as integers, so a failure prints plain bit values, tagged by the
    // trace above with the integer values of the keys and buttons given.
    EXPECT_EQ(QvShiftState().toInt(), c.expected.toInt());
  }
}

// With the animation on, the call must switch it off, show, and switch it on again, in that order.
// With it off, only the show is recorded. In both cases the setting ends as it began.
TEST(ShowWindowNoAnimation, SwitchesAnAnimationThatIsOnOffForTheCallOnly) {
  struct Case {
    bool animation;
    QStringList calls;
  } cases[] = {
      {true, {"animation off", "show app minimize", "animation on"}},
      {false, {"show app minimize"}},
  };
  QWidget app;
  app.setObjectName("app");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.animation);
    // A fresh fake for each case makes calls hold only that case's operations.
    FakeWindowOperations desktop;
    desktop.minimizeAnimation = c.animation;
    // The recorded "show app minimize" takes its middle word from the object name set above.
    ShowWindowNoAnimation(&app, WindowShow::Minimize);
    EXPECT_EQ(desktop.calls, c.calls);
    EXPECT_EQ(desktop.minimizeAnimation, c.animation);
  }
}
