// SPDX-License-Identifier: MIT
// The hidden application window: made once, on first demand, at the centre of the screen.
#include "fakes/FakeWindowOperations.h"
#include "tray/Qvappwnd.h"

#include <gtest/gtest.h>

TEST(QvApplicationWindow, IsMadeOnceOnFirstDemandAtTheCentreOfTheScreen) {
  FakeWindowOperations desktop;
  desktop.screen = {1025, 769};  // halves drop the fraction
  TQvApplicationWindow appWindow;
  EXPECT_FALSE(appWindow.ShouldHideApplicationWindow());
  EXPECT_EQ(desktop.hiddenWindowsCreated, 0);

  QWidget* first = appWindow.Handle();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(appWindow.Handle(), first);
  EXPECT_EQ(desktop.hiddenWindowsCreated, 1);
  EXPECT_EQ(desktop.lastHiddenGeometry, QRect(512, 384, 50, 50));
  EXPECT_TRUE(appWindow.ShouldHideApplicationWindow());
}

TEST(QvApplicationWindow, AFailedCreationIsKeptAndNotTriedAgain) {
  FakeWindowOperations desktop;
  desktop.failHiddenWindow = true;
  TQvApplicationWindow appWindow;
  EXPECT_EQ(appWindow.Handle(), nullptr);
  EXPECT_EQ(appWindow.Handle(), nullptr);
  EXPECT_EQ(desktop.hiddenWindowsCreated, 1);
  EXPECT_TRUE(appWindow.ShouldHideApplicationWindow());
}
