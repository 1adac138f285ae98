// SPDX-License-Identifier: MIT
// The tray core on the real platform: Qt's timer and the monotonic tick counter under the event
// loop, the program's hidden window, (on X11) the key and button state the server reports, and
// animation frames handed to the real notification area.
#include "platform/MessageWindow.h"
#include "platform/NotificationArea.h"
#include "tray/QvTimerManager.h"
#include "tray/QvTrayIconAnimation.h"
#include "tray/QvWindowUtilities.h"
#include "tray/Qvappwnd.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmapCache>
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

// Animating for weeks must cost no more memory than animating for a minute: each frame, read
// anew from its file, is handed to the real notification area, and nothing of it may stay in
// Qt's pixmap cache. The cache is kept far smaller than the frames would fill, so a picture put
// there before them is pushed out as soon as any frame leaves its pictures behind.
TEST(RealNotificationArea, AnimationFramesLeaveNothingInThePixmapCache) {
  const int cacheLimitKiB = QPixmapCache::cacheLimit();
  QPixmapCache::setCacheLimit(256);
  QPixmap before(32, 32);
  before.fill(Qt::magenta);
  const QPixmapCache::Key beforeKey = QPixmapCache::insert(before);

  const std::unique_ptr<MessageWindow> window = MessageWindows::Default().Create([](TMessage&) {});
  ASSERT_NE(window, nullptr);
  TNotifyIconData record;
  record.Wnd = window.get();
  record.uFlags = NIF_ICON;
  ASSERT_TRUE(NotificationArea::Default().NotifyIcon(NIM_ADD, record));
  const QDir frames(QStringLiteral(FRAMES_DIR));
  for (int step = 0; step < 200; ++step) {
    record.Icon = QvLoadIconFile(frames.filePath(QStringLiteral("Smiley%1.ico").arg(step % 4 + 1)));
    ASSERT_TRUE(NotificationArea::Default().NotifyIcon(NIM_MODIFY, record));
    QCoreApplication::processEvents();  // the tray repaints its icon
  }
  QPixmap found;
  const bool kept = QPixmapCache::find(beforeKey, &found);
  NotificationArea::Default().NotifyIcon(NIM_DELETE, record);
  QPixmapCache::setCacheLimit(cacheLimitKiB);
  EXPECT_TRUE(kept) << "200 frames left their pictures in the pixmap cache";
}
