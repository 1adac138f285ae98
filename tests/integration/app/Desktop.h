// SPDX-License-Identifier: MIT
// A desktop of the test's own for the real program: a private X server, a tray host (trayer,
// or xfce4-panel on a private session bus), and what a user does and sees there: clicks, keys,
// the pixels on the screen, the windows. Every process started here is stopped here.
#pragma once

#include <QColor>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

// The programs among these that are not installed, for a test's skip reason.
QStringList MissingPrograms(const QStringList& programs);

// One process of the test, ended (SIGTERM, then SIGKILL) when this goes.
class Process {
 public:
  Process(const QString& program, const QStringList& arguments,
          const QProcessEnvironment& environment, const QString& workingDirectory = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Running() const { return process_.state() != QProcess::NotRunning; }
  // What it wrote to stdout since the last call (its stderr goes to the test's own).
  QByteArray TakeOutput() { return process_.readAllStandardOutput(); }
  void Signal(int signal);
  // Whether it ended by itself, with this exit code, within the limit.
  bool EndsWith(int exitCode, std::chrono::milliseconds limit);

 private:
  QProcess process_;
};

class Desktop {
 public:
  Desktop() = default;
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Each gives false when its part did not come up in time.
  bool StartXServer();
  // trayer, an XEmbed tray, at the top right of the screen.
  bool StartTrayer();
  // xfce4-panel holding only its StatusNotifierItem host, on a session bus of its own.
  bool StartXfcePanel();

  // For programs on this desktop: DISPLAY, Qt on xcb, and the session bus (or none at all).
  QProcessEnvironment Environment() const { return environment_; }
  // Where the tray host shows its icons.
  QRect TrayArea() const { return trayArea_; }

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

  // Button 1 left, 2 middle, 3 right. Each click comes later than the double-click time after
  // the one before, as a user's separate clicks do: Qt would take it for a double click.
  bool Click(QPoint at, int button);
  bool PressKeys(const QStringList& keys);

 private:
  std::optional<QString> Tool(const QString& program, const QStringList& arguments);
  bool WritePanelSettings();

  QProcessEnvironment environment_;
  QDeadlineTimer nextClick_{0};
  QRect trayArea_;
  QTemporaryDir panelHome_;
  std::unique_ptr<Process> xServer_;
  std::unique_ptr<Process> bus_;
  std::unique_ptr<Process> trayHost_;
};
