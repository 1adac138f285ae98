// SPDX-License-Identifier: MIT
#include "ProcessSample.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The number after "Name:" in a /proc status file; -1 when it is missing.
qint64 StatusField(const QByteArray& status, const char* name) {
  // Anchored at a line start, so "voluntary_ctxt_switches" cannot match inside
  // "nonvoluntary_ctxt_switches". For example, "VmRSS:   1234 kB" gives 1234.
  const QRegularExpression field(QStringLiteral("^%1:\\s+(\\d+)").arg(QLatin1String(name)),
                                 QRegularExpression::MultilineOption);
  const QRegularExpressionMatch match = field.match(QString::fromLatin1(status));
  return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

}  // namespace

std::optional<ProcessSample> SampleProcess(qint64 pid) {
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  ProcessSample sample;
  // Each directory under task is one thread. A thread ending before its files are read leaves
  // empty reads, which the check below skips.
  for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    // schedstat: nanoseconds on a CPU, nanoseconds waiting, time slices.
    const QList<QByteArray> schedstat = Read(tasks + '/' + tid + "/schedstat").split(' ');
    const QByteArray status = Read(tasks + '/' + tid + "/status");
    const qint64 voluntary = StatusField(status, "voluntary_ctxt_switches");
    const qint64 forced = StatusField(status, "nonvoluntary_ctxt_switches");
    if (schedstat.size() < 3 || voluntary < 0 || forced < 0) continue;  // it just ended
    // The first schedstat field is nanoseconds: 2500000000 becomes 2.5 seconds.
    sample.insert(tid.toLongLong(), {schedstat[0].toDouble() / 1e9, voluntary + forced});
  }
  // There is no sample when no thread could be read, as when the process is gone.
  if (sample.isEmpty()) return std::nullopt;
  return sample;
}

Cost Between(const ProcessSample& before, const ProcessSample& after) {
  Cost cost;
  for (auto thread = after.begin(); thread != after.end(); ++thread) {
    // value() gives a zero ThreadCost for a thread the first sample lacks, so that thread counts
    // whole.
    const ThreadCost start = before.value(thread.key());
    cost.cpuSeconds += thread->cpuSeconds - start.cpuSeconds;
    cost.switches += thread->switches - start.switches;
  }
  cost.threads = after.size();
  for (auto thread = before.begin(); thread != before.end(); ++thread)
    if (!after.contains(thread.key())) ++cost.endedThreads;
  return cost;
}

std::optional<qint64> ResidentKiB(qint64 pid) {
  // A missing file or VmRSS line gives no value.
  const qint64 kib = StatusField(Read(QStringLiteral("/proc/%1/status").arg(pid)), "VmRSS");
  return kib < 0 ? std::nullopt : std::optional<qint64>(kib);
}
