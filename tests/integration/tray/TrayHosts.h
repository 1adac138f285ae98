// SPDX-License-Identifier: MIT
// The desktops the tray tests run on, each made by the test itself: a private X server, an
// XEmbed tray (trayer) or a StatusNotifierItem host (xfce4-panel on a private session bus),
// and the probe program holding a tray icon. Every process started here is stopped here.
#pragma once

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

// The programs among these that are not installed, for a test's skip reason.
QStringList MissingPrograms(const QStringList& programs);

// One process of the test, stopped (terminated, then killed) when this goes.
class ChildProcess {
 public:
  // Its stdout is kept for TakeOutput, or passed on to the test's own with its stderr.
  enum class Output { Keep, PassOn };
  ChildProcess(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment, Output output = Output::PassOn);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running() const { return process_.state() != QProcess::NotRunning; }
  // What it wrote to stdout that no earlier call took.
  QByteArray TakeOutput();
  void Write(const QByteArray& data) { process_.write(data); }
  void Stop();

 private:
  QProcess process_;
};

// An X server of its own on a free display, without TCP.
class XServer {
 public:
  bool Start();
  const QString& Display() const { return display_; }
  // DISPLAY set, Qt on xcb, and the session bus given (or none at all).
  QProcessEnvironment Environment(const QString& busAddress = {}) const;

 private:
  std::unique_ptr<ChildProcess> server_;
  QString display_;
};

// Runs a tool to its end (10 s at most) and gives its stdout; empty when it failed.
QString RunTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment);

// The whole screen, as the X server shows it.
QImage Screenshot(const QProcessEnvironment& environment);
// The smallest rectangle holding every pixel of that colour within the area; empty if none.
QRect FindColour(const QImage& image, const QColor& colour, const QRect& area);

// The probe: a form with a tray icon, printing its events one line each.
class Probe {
 public:
  Probe(const QProcessEnvironment& environment, const QStringList& arguments);
  // Waits for the next line that starts so; gives it, or an empty string after the limit.
  QString WaitFor(const QString& start, std::chrono::milliseconds limit = 10s);
  void Send(const QString& command);

 private:
  ChildProcess process_;
  QStringList lines_;
  qsizetype next_ = 0;  // lines before it were taken by WaitFor
};

// Moves the pointer to the point and clicks the button (1 left, 2 middle, 3 right) count times.
bool Click(const QProcessEnvironment& environment, QPoint at, int button, int count = 1);
bool PressKeys(const QProcessEnvironment& environment, const QStringList& keys);
