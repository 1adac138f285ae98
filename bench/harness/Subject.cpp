// SPDX-License-Identifier: MIT
#include "Subject.h"

#include <QDir>

#include <algorithm>
#include <utility>

Subject::Subject(const QString& name, const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& environment, const QString& folder)
    : name_(name), log_(QDir(folder).filePath(name + ".log")) {
  process_.setProcessEnvironment(environment);
  process_.setWorkingDirectory(folder);
  // Appends, so a log already in the folder under this name keeps its earlier text.
  process_.setStandardErrorFile(log_, QIODevice::Append);
  // Taken before start(), so Started() includes the fork and exec.
  started_ = Clock::now();
  process_.start(program, arguments);
  // A program that has not started within 5 s stays NotRunning, and WaitForLine then gives
  // nullopt.
  process_.waitForStarted(5000);
}

Subject::~Subject() {
  Stop();
}

std::optional<QList<qint64>> Subject::WaitForLine(const QString& word, Clock::time_point deadline) {
  // The trailing space keeps "MEM" from matching "MEMMAX 5"; for "MEM 12 34" the result is {12,
  // 34}.
  const QByteArray start = word.toUtf8() + ' ';
  for (;;) {
    pending_ += process_.readAllStandardOutput();
    // Only whole lines are taken: a partial line waits in pending_, and lines that do not start
    // with the word are dropped, so WaitForEnd never returns them.
    for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
      const QByteArray line = pending_.left(end);
      pending_.remove(0, end + 1);
      if (!line.startsWith(start)) continue;
      QList<qint64> numbers;
      for (const QByteArray& number : line.mid(start.size()).split(' '))
        numbers << number.toLongLong();
      return numbers;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Checked after draining, so lines from a process that has already exited are still searched.
    if (left.count() <= 0 || !Running()) return std::nullopt;
    process_.waitForReadyRead(static_cast<int>(left.count()));
  }
}

QByteArray Subject::WaitForEnd(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // At least 1 ms, since a negative wait would mean no limit to Qt.
  if (!process_.waitForFinished(static_cast<int>(std::max<qint64>(left.count(), 1)))) Stop();
  return std::exchange(pending_, {}) + process_.readAllStandardOutput();
}

void Subject::Stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}
