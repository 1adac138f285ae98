// SPDX-License-Identifier: MIT
// How a probe program talks with its test: one line on stdout per event, one command per line
// on stdin.
#pragma once

#include "core/Exceptions.h"

#include <QApplication>
#include <QSocketNotifier>

#include <unistd.h>
#include <cstdio>
#include <functional>
#include <utility>

inline void Say(const QString& line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

// Runs each command as its line arrives; one that fails is answered "error MESSAGE". The
// application ends when stdin closes: the test has gone.
class Commands {
 public:
  explicit Commands(std::function<void(const QString&)> run) : run_(std::move(run)) {
    QObject::connect(&input_, &QSocketNotifier::activated, &input_, [this] { Read(); });
  }

 private:
  void Read() {
    char chunk[256];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got <= 0) {
      input_.setEnabled(false);
      QApplication::quit();
      return;
    }
    pending_.append(chunk, got);
    for (qsizetype end; (end = pending_.indexOf('\n')) >= 0; pending_.remove(0, end + 1)) {
      try {
        run_(QString::fromUtf8(pending_.left(end)).trimmed());
      } catch (const Exception& error) {
        Say(QStringLiteral("error ") + error.Message());
      }
    }
  }

  std::function<void(const QString&)> run_;
  QSocketNotifier input_{STDIN_FILENO, QSocketNotifier::Read};
  QByteArray pending_;
};
