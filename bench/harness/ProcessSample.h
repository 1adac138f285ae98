// SPDX-License-Identifier: MIT
// What a running process has cost so far, read from /proc, thread by thread.
#pragma once

#include <QMap>

#include <optional>

struct ThreadCost {
  double cpuSeconds = 0;  // on a CPU, from the scheduler's nanosecond account
  qint64 switches = 0;    // context switches, voluntary and not: how often it woke up
};

// By thread id.
using ProcessSample = QMap<qint64, ThreadCost>;

std::optional<ProcessSample> SampleProcess(qint64 pid);

// What the process cost between two samples. A thread that started meanwhile counts whole; what
// a thread that ended meanwhile cost after the first sample can no longer be read, so it is
// counted as nothing and told in endedThreads.
struct Cost : ThreadCost {
  qsizetype threads = 0;  // at the second sample
  qsizetype endedThreads = 0;
};
Cost Between(const ProcessSample& before, const ProcessSample& after);

// The resident set size, in KiB.
std::optional<qint64> ResidentKiB(qint64 pid);
