// SPDX-License-Identifier: MIT
// A desktop of the test's own for the real program: a private X server, a tray host (trayer,
// or xfce4-panel on a private session bus), and what a user does and sees there: clicks, keys,
// the pixels on the screen, the windows. Every process started here is stopped here.
#pragma once

#include "support/DesktopParts.h"

#include <QDeadlineTimer>

class Desktop {
 public:
  // Each gives false when its part did not come up in time.
  bool StartXServer();
  // trayer, an XEmbed tray, at the top right of the screen.
  bool StartTrayer();
  // xfce4-panel holding only its StatusNotifierItem host, on a session bus of its own.
  bool StartXfcePanel();
  // openbox, which maps, minimizes and activates windows as a desktop does.
  bool StartWindowManager();
  // The X server goes, as at the end of a session.
  void StopXServer() { xServer_.Stop(); }

  // For programs on this desktop: DISPLAY, Qt on xcb, and the session bus (or none at all).
  QProcessEnvironment Environment() const { return environment_; }

  // Where the area (the tray's when none is given) shows pixels of exactly that colour; empty
  // when nowhere within the limit.
  QRect WaitForColour(const QColor& colour, std::chrono::milliseconds limit = 10s, QRect area = {});
  bool ShowsColour(const QColor& colour);
  // The window tree as `xwininfo -root -tree` prints it.
  QString WindowTree();
  // Where the visible windows of that class are.
  QList<QRect> VisibleWindows(const QString& windowClass);
  // The StatusNotifierItems that the panel's watcher lists.
  QStringList StatusNotifierItems();
  // Windows are named as xwininfo names them ("0x600011").
  bool Mapped(const QString& window);
  // The window the window manager calls active.
  QString ActiveWindow();
  bool Minimize(const QString& window);

  // Button 1 left, 2 middle, 3 right. Each click comes later than the double-click time after
  // the one before, as a user's separate clicks do: Qt would take it for a double click.
  bool Click(QPoint at, int button);
  bool PressKeys(const QStringList& keys);

 private:
  QProcessEnvironment environment_;
  QDeadlineTimer nextClick_{0};
  QRect trayArea_;
  XServer xServer_;
  std::unique_ptr<XfcePanel> panel_;
  std::unique_ptr<Trayer> trayer_;
  std::unique_ptr<Openbox> windowManager_;
};
