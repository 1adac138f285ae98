// SPDX-License-Identifier: MIT
// The parts of a desktop that a test makes for itself: a private X server, a tray host (trayer,
// or xfce4-panel on a private session bus), and what a user does and sees there: clicks, keys,
// the pixels on the screen. Every process started here is stopped here.
#pragma once

#include <QColor>
#include <QImage>
#include <QJsonValue>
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

// One process of the test, stopped (terminated, then killed) when this goes.
class Process {
 public:
  // Its stdout is kept for TakeOutput (with its stderr, for KeepBoth), or passed on to the
  // test's own with its stderr.
  enum class Output { Keep, KeepBoth, PassOn };
  Process(const QString& program, const QStringList& arguments,
          const QProcessEnvironment& environment, Output output = Output::PassOn,
          const QString& workingDirectory = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Running() const { return process_.state() != QProcess::NotRunning; }
  qint64 Pid() const { return process_.processId(); }
  // What it wrote to stdout that no earlier call took.
  QByteArray TakeOutput() { return process_.readAllStandardOutput(); }
  void Write(const QByteArray& data) { process_.write(data); }
  void Signal(int signal);
  // Whether it ended by itself, with this exit code, within the limit.
  bool EndsWith(int exitCode, std::chrono::milliseconds limit);

 private:
  QProcess process_;
};

// Runs a tool to its end (10 s at most) and gives its stdout; nothing when it failed.
std::optional<QString> RunTool(const QString& program, const QStringList& arguments,
                               const QProcessEnvironment& environment);
// The same, with an empty text when it failed.
QString ToolOutput(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment);

// An X server of its own on a free display, without TCP.
class XServer {
 public:
  bool Start();
  // Ends it, as a desktop session's end or a crash of the server does.
  void Stop() { server_.reset(); }
  // DISPLAY set, Qt on xcb, and the session bus given (or none at all).
  QProcessEnvironment Environment(const QString& busAddress = {}) const;

 private:
  std::unique_ptr<Process> server_;
  QString display_;
};

// A Wayland compositor of its own (weston, headless), on a socket in a private runtime folder.
class WaylandServer {
 public:
  bool Start();
  // Qt on Wayland, no X server, and the session bus given (or none at all).
  QProcessEnvironment Environment(const QString& busAddress = {}) const;

 private:
  QTemporaryDir runtime_;
  std::unique_ptr<Process> server_;
};

// A session bus of its own, for a desktop's programs to meet on.
class SessionBus {
 public:
  bool Start(const QProcessEnvironment& environment);
  QString Address() const { return address_; }

 private:
  std::unique_ptr<Process> bus_;
  QString address_;
};

// trayer, an XEmbed tray at the top right of the screen on a dark gray ground.
class Trayer {
 public:
  static constexpr QRect Area{1024 - 120, 0, 120, 32};

  explicit Trayer(const QProcessEnvironment& environment) : environment_(environment) {}
  // Starts it and waits until it holds the tray selection.
  bool Start();
  // Stops it and waits until its panel window has gone.
  void Stop();
  // Whether it has docked a window of that class (the program's name).
  bool Docks(const QString& windowClass) const { return DockedWindow(windowClass).has_value(); }
  // The docked window of that class: its id and where it is on the screen.
  struct Docked {
    QString id;
    QRect area;
  };
  std::optional<Docked> DockedWindow(const QString& windowClass) const;

 private:
  bool PanelShown() const;

  QProcessEnvironment environment_;
  std::unique_ptr<Process> trayer_;
};

// A property on the bus, as busctl gives it in JSON.
QJsonValue BusProperty(const QProcessEnvironment& environment, const QString& service,
                       const QString& path, const QString& interface, const QString& name);

// openbox, a window manager that keeps the task list and minimizes, with its defaults in a
// temporary home.
class Openbox {
 public:
  explicit Openbox(const QProcessEnvironment& environment) : environment_(environment) {}
  // Starts it and waits until it manages windows.
  bool Start();

 private:
  QProcessEnvironment environment_;
  QTemporaryDir home_;
  std::unique_ptr<Process> openbox_;
};

// xfce4-panel holding only its StatusNotifierItem host, on a session bus of its own, with its
// settings in a temporary home.
class XfcePanel {
 public:
  static constexpr QRect Area{0, 0, 1024, 40};

  explicit XfcePanel(const QProcessEnvironment& desktop) : environment_(desktop) {}
  bool StartBus();
  // Starts the panel and waits until its watcher is on the bus.
  bool Start();
  // Stops it and waits until its watcher has left the bus, with every registration it held.
  void Stop();
  // For programs on this desktop: the X server's, with the panel's bus.
  QProcessEnvironment Environment() const { return environment_; }
  // The StatusNotifierItems that the watcher lists ("bus name/object path").
  QStringList Items() const;
  // A property on the bus, as busctl gives it in JSON.
  QJsonValue Property(const QString& service, const QString& path, const QString& interface,
                      const QString& name) const;

 private:
  bool WatcherRunning() const;
  bool WriteSettings();
  QProcessEnvironment WithHome(QProcessEnvironment environment) const;

  QProcessEnvironment environment_;
  QTemporaryDir home_;
  std::unique_ptr<Process> bus_;
  std::unique_ptr<Process> panel_;
};

// The whole screen, as the X server shows it (import, of ImageMagick); null when it failed.
QImage Screenshot(const QProcessEnvironment& environment);

// The smallest rectangle of the screen holding every pixel of exactly that colour within the
// area; empty when it shows it nowhere within the limit.
QRect WaitForColour(const QProcessEnvironment& environment, const QColor& colour, const QRect& area,
                    std::chrono::milliseconds limit = 10s);

// Moves the pointer to the point and clicks the button (1 left, 2 middle, 3 right) count times.
bool Click(const QProcessEnvironment& environment, QPoint at, int button, int count = 1);
bool PressKeys(const QProcessEnvironment& environment, const QStringList& keys);
