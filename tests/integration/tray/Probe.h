// SPDX-License-Identifier: MIT
// The probe program of a desktop test: a form with a tray icon, printing its events one line
// each and taking commands one line each.
#pragma once

#include "support/DesktopParts.h"

class Probe {
 public:
  Probe(const QProcessEnvironment& environment, const QStringList& arguments)
      : Probe(TRAY_PROBE_PATH, environment, arguments) {}
  // Another program that talks the same way.
  Probe(const QString& program, const QProcessEnvironment& environment,
        const QStringList& arguments);
  // Waits for the next line that starts so; gives it, or an empty string after the limit.
  QString WaitFor(const QString& start, std::chrono::milliseconds limit = 10s);
  void Send(const QString& command);

 private:
  Process process_;
  QStringList lines_;
  qsizetype next_ = 0;  // lines before it were taken by WaitFor
};
