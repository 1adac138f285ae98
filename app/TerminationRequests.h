// SPDX-License-Identifier: MIT
// Requests to end the program that arrive as signals: SIGTERM (a session or service manager
// ending it, `kill`), SIGINT (Ctrl+C in its terminal) and SIGHUP (its terminal closed). A signal
// that was ignored when the program started (nohup, a background job) stays ignored. A signal
// handler may do next to nothing safely, so it only writes a byte to a pipe; the event loop
// reads it and runs the handler on the GUI thread.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

class TerminationRequests final : public QObject {
 public:
  // Installs the signal handlers; one instance at a time (EInvalidOperation otherwise). The
  // handler runs through the error report, once for the signals that arrived since it last ran.
  explicit TerminationRequests(std::function<void()> handler, QObject* parent = nullptr);
  // Puts back the signal handlers that were there before.
  ~TerminationRequests() override;

 private:
  void TakeRequests();

  std::function<void()> FHandler;
  QSocketNotifier* FNotifier = nullptr;
};
