// SPDX-License-Identifier: MIT
#include "TrayHosts.h"

#include "WaitUntil.h"

#include <QDir>
#include <QStandardPaths>

// An empty result means every program was found on PATH.
QStringList MissingPrograms(const QStringList& programs) {
  QStringList missing;
  for (const QString& program : programs)
    if (QStandardPaths::findExecutable(program).isEmpty()) missing << program;
  return missing;
}

ChildProcess::ChildProcess(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment, Output output) {
  process_.setProcessEnvironment(environment);
  // Keep leaves stdout buffered for TakeOutput and forwards only stderr; PassOn forwards both.
  process_.setProcessChannelMode(output == Output::Keep ? QProcess::ForwardedErrorChannel
                                                        : QProcess::ForwardedChannels);
  process_.start(program, arguments);
  // A failed start is not reported here; Running() shows it later.
  process_.waitForStarted(5000);
}

ChildProcess::~ChildProcess() {
  Stop();
}

QByteArray ChildProcess::TakeOutput() {
  return process_.readAllStandardOutput();
}

void ChildProcess::Stop() {
  // So a second Stop, such as the destructor's, does nothing.
  if (!Running()) return;
  process_.terminate();
  // A process still alive 3 s after terminate is killed.
  if (!process_.waitForFinished(3000)) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

bool XServer::Start() {
  // -displayfd: the server picks a free display and writes its number once it accepts clients.
  server_ = std::make_unique<ChildProcess>(
      "Xvfb", QStringList{"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
      QProcessEnvironment::systemEnvironment(), ChildProcess::Output::Keep);
  // The display number may arrive over several reads, so output accumulates until its newline.
  QByteArray written;
  const bool ready = WaitUntil(
      [&] {
        written += server_->TakeOutput();
        // An exiting Xvfb also ends the wait early instead of after 10 s.
        return written.endsWith('\n') || !server_->Running();
      },
      10s);
  if (!ready || !server_->Running()) return false;
  // For example, written "12" and a newline give ":12".
  display_ = ':' + QString::fromLatin1(written.trimmed());
  return true;
}

QProcessEnvironment XServer::Environment(const QString& busAddress) const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display_);
  environment.insert("QT_QPA_PLATFORM", "xcb");
  // With these gone, children reach neither a surrounding Wayland compositor nor its session
  // manager.
  environment.remove("WAYLAND_DISPLAY");
  environment.remove("SESSION_MANAGER");
  // Without a bus of its own, libdbus would look for (or start) one: none at all then.
  environment.insert("DBUS_SESSION_BUS_ADDRESS",
                     busAddress.isEmpty() ? QStringLiteral("unix:path=/nonexistent") : busAddress);
  return environment;
}

QString RunTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment) {
  QProcess tool;
  tool.setProcessEnvironment(environment);
  tool.start(program, arguments);
  // A tool still running after 10 s is killed and counts as failed.
  if (!tool.waitForFinished(10000)) {
    tool.kill();
    tool.waitForFinished(3000);
    return {};
  }
  // A crash or non-zero exit gives the same empty string as a tool that printed nothing.
  if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return {};
  return QString::fromUtf8(tool.readAllStandardOutput());
}

QImage Screenshot(const QProcessEnvironment& environment) {
  QTemporaryDir folder;
  const QString file = folder.filePath("screen.png");
  // If import fails, the file never appears and the returned QImage is null.
  RunTool("import", {"-window", "root", file}, environment);
  return QImage(file);
}

QRect FindColour(const QImage& image, const QColor& colour, const QRect& area) {
  QRect found;
  // Clipping keeps pixelColor inside the image when the area runs past it.
  const QRect within = area.intersected(image.rect());
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (image.pixelColor(x, y) == colour) found |= QRect(x, y, 1, 1);
  return found;
}

Probe::Probe(const QProcessEnvironment& environment, const QStringList& arguments)
    : process_(TRAY_PROBE_PATH, arguments, environment, ChildProcess::Output::Keep) {}

QString Probe::WaitFor(const QString& start, std::chrono::milliseconds limit) {
  QString found;
  WaitUntil(
      [&] {
        lines_ += QString::fromUtf8(process_.TakeOutput()).split('\n', Qt::SkipEmptyParts);
        for (; next_ < lines_.size(); ++next_) {
          if (!lines_[next_].startsWith(start)) continue;
          // Lines passed over here are skipped for good; next_ resumes after the match.
          found = lines_[next_++];
          return true;
        }
        return false;
      },
      limit);
  return found;
}

void Probe::Send(const QString& command) {
  process_.Write((command + '\n').toUtf8());
}

bool Click(const QProcessEnvironment& environment, QPoint at, int button, int count) {
  QProcess xdotool;
  xdotool.setProcessEnvironment(environment);
  xdotool.start("xdotool",
                {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
                 QString::number(count), "--delay", "80", QString::number(button)});
  return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

bool PressKeys(const QProcessEnvironment& environment, const QStringList& keys) {
  QProcess xdotool;
  xdotool.setProcessEnvironment(environment);
  xdotool.start("xdotool", QStringList{"key"} + keys);
  // A timeout counts as failure, as does a non-zero exit.
  return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}
