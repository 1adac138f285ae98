// SPDX-License-Identifier: MIT
// The tray core on the real platform: Qt's timer and the monotonic tick counter under the event
// loop, the program's hidden window, and (on X11) the key and button state the server reports.
#include "QvTimerManager.h"
#include "QvWindowUtilities.h"
#include "Qvappwnd.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <QWindow>

TEST(RealTimerManager, A400MsItemFiresBetween400And600MsAfterItIsArmed) {
  TQvTimerManager manager(nullptr);
  manager.SetEnabled(true);
  QEventLoop loop;
  qint64 firedAfter = -1;
  QElapsedTimer sinceArmed;
  TQvTimerItem* item = manager.AddTimer(false, 400, TNotifyEvent([&](QObject*) {
                                          firedAfter = sinceArmed.elapsed();
                                          loop.quit();
                                        }));
  QTimer::singleShot(2000, &loop, &QEventLoop::quit);  // a bound, should it never fire
  sinceArmed.start();
  item->SetEnabled(true);
  loop.exec();
  EXPECT_GE(firedAfter, 400);
  EXPECT_LE(firedAfter, 600);
}

TEST(RealApplicationWindow, IsOneHiddenWindowOfFiftyPixelsAtTheScreenCentre) {
  EXPECT_FALSE(QvShouldHideApplicationWindow());
  QWidget* window = QvApplicationHandle();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(QvApplicationHandle(), window);
  EXPECT_TRUE(QvShouldHideApplicationWindow());

  EXPECT_TRUE(window->isWindow());
  EXPECT_FALSE(window->isVisible());
  ASSERT_NE(window->windowHandle(), nullptr);  // a native window exists
  EXPECT_FALSE(window->windowHandle()->isVisible());
  EXPECT_TRUE(window->windowTitle().isEmpty());
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  EXPECT_EQ(window->geometry(), QRect(screen.width() / 2, screen.height() / 2, 50, 50));
}

namespace {

// Presses or releases keys and buttons on the X server.
bool Xdotool(const QStringList& arguments) {
  return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

}  // namespace

TEST(RealShiftState, ReadsTheKeysAndButtonsHeldDownOnTheXServer) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb), running on "
                 << QGuiApplication::platformName().toStdString();
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
    GTEST_SKIP() << "needs xdotool to hold keys down";

  ASSERT_TRUE(Xdotool({"keydown", "ctrl", "mousedown", "3"}));
  // No input event reaches the program: the state must come from the server itself.
  const TShiftState held = QvShiftState();
  ASSERT_TRUE(Xdotool({"mouseup", "3", "keyup", "ctrl"}));
  EXPECT_EQ(held.toInt(), (ssCtrl | ssRight).toInt());
  EXPECT_EQ(QvShiftState().toInt(), TShiftState().toInt());
}
