// SPDX-License-Identifier: MIT
// One program under measurement: started in a folder and environment of the harness's choosing,
// its stdout read line by line, its stderr kept in a log file; stopped when this goes.
#pragma once

#include <QProcess>
#include <QStringList>

#include <chrono>
#include <optional>

using Clock = std::chrono::steady_clock;

class Subject {
 public:
  Subject(const QString& name, const QString& program, const QStringList& arguments,
          const QProcessEnvironment& environment, const QString& folder);
  ~Subject();
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;

  const QString& Name() const { return name_; }
  // When the harness asked for the process, just before it was forked.
  Clock::time_point Started() const { return started_; }
  bool Running() const { return process_.state() == QProcess::Running; }
  qint64 Pid() const { return process_.processId(); }
  // The numbers after "WORD " in the next line of its stdout that starts so; empty when none
  // came by the deadline.
  std::optional<QList<qint64>> WaitForLine(const QString& word, Clock::time_point deadline);
  // Waits for its end (killing it at the deadline); gives what it wrote to stdout and no
  // WaitForLine took.
  QByteArray WaitForEnd(Clock::time_point deadline);
  // Where its stderr goes, for the reader of a failure.
  const QString& LogFile() const { return log_; }
  // Terminates it, then kills it if it does not end.
  void Stop();

 private:
  QString name_;
  QString log_;
  QProcess process_;
  QByteArray pending_;
  Clock::time_point started_;
};
