// SPDX-License-Identifier: MIT
// The desktop the subjects run on: a private X server without TCP, an XEmbed tray (trayer) and
// no window manager, so the only window that changes its parent is an icon docking in the tray.
// The harness watches the server from its own connection and clicks through XTest.
#pragma once

#include "Subject.h"
#include "support/DesktopParts.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

using XDisplay = struct _XDisplay;
using XWindow = unsigned long;

class Desktop {
 public:
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Starts the server and the tray; gives an empty string, or why they did not start.
  QString Start();
  // For a subject: this display, Qt on xcb, no session bus (so the XEmbed tray is used), and
  // runtime and configuration folders of the run's own.
  QProcessEnvironment Environment(const QString& configFolder) const;

  // Call just before starting a subject whose icon will dock: forgets earlier dockings and
  // windows shown.
  void ExpectDock();
  struct Docked {
    XWindow icon = 0;
    Clock::time_point at;
  };
  // The window of pid that the tray took in first since ExpectDock, and when the harness heard.
  std::optional<Docked> WaitForDock(qint64 pid, Clock::time_point deadline);
  // When the harness heard of the first window of pid shown on the screen since ExpectDock (a
  // window of its own, not a tray icon), waiting for it if it has not shown yet.
  std::optional<Clock::time_point> WaitForWindow(qint64 pid, Clock::time_point deadline);

  // Moves the pointer over the middle of the window, presses the left button and releases it
  // 40 ms later, as a hand does; gives when the press was sent.
  Clock::time_point Click(XWindow window);

 private:
  // Reads the server's events, noting docks and windows shown, until done() or the deadline.
  bool Watch(qint64 pid, Clock::time_point deadline, const std::function<bool()>& done);
  qint64 WindowPid(XWindow window);
  bool IsIconSized(XWindow window);

  QTemporaryDir runtime_;
  XServer server_;
  std::unique_ptr<Trayer> tray_;
  XDisplay* x_ = nullptr;
  std::optional<Docked> docked_;
  std::optional<Clock::time_point> shown_;
};
