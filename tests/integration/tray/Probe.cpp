// SPDX-License-Identifier: MIT
#include "Probe.h"

#include "support/WaitUntil.h"

Probe::Probe(const QString& program, const QProcessEnvironment& environment,
             const QStringList& arguments)
    : process_(program, arguments, environment, Process::Output::Keep) {}

QString Probe::WaitFor(const QString& start, std::chrono::milliseconds limit) {
  QString found;
  WaitUntil(
      [&] {
        // Each poll appends the stdout that arrived since the last one, split into non-empty
        // lines.
        lines_ += QString::fromUtf8(process_.TakeOutput()).split('\n', Qt::SkipEmptyParts);
        for (; next_ < lines_.size(); ++next_) {
          // Lines not starting with the prefix are passed over for good, since next_ moves beyond
          // them.
          if (!lines_[next_].startsWith(start)) continue;
          // The post-increment makes the next call resume just after this match.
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
