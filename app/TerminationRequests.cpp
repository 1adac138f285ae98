// SPDX-License-Identifier: MIT
#include "app/TerminationRequests.h"

#include "core/ErrorReport.h"
#include "core/Exceptions.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

// Info messages are off unless logging rules enable them: the category's default lets through only
// warnings and above.
Q_LOGGING_CATEGORY(lcApp, "wirevane.app", QtWarningMsg)

namespace {

constexpr std::array<int, 3> RequestSignals{SIGTERM, SIGINT, SIGHUP};
// Filled by the constructor in RequestSignals' order and put back by the destructor.
std::array<struct sigaction, RequestSignals.size()> PreviousActions;
// The read end also marks a living instance: it is -1 only while none exists.
int RequestPipe[2] = {-1, -1};  // read end, write end

// Uses only write, which may run in a signal handler; errno is saved and restored so the
// interrupted code sees its own value.
extern "C" void OnRequestSignal(int) {
  const int savedErrno = errno;
  const char request = 1;
  // A full pipe already holds a request that has not been taken: nothing is lost.
  [[maybe_unused]] const ssize_t written = write(RequestPipe[1], &request, 1);
  errno = savedErrno;
}

}  // namespace

TerminationRequests::TerminationRequests(std::function<void()> handler, QObject* parent)
    : QObject(parent), FHandler(std::move(handler)) {
  if (RequestPipe[0] >= 0)
    throw EInvalidOperation(QStringLiteral("Termination requests are watched already"));
  // Non-blocking, so the handler never waits on a full pipe and the loop in TakeRequests ends once
  // the pipe is empty; close-on-exec keeps child processes from inheriting either end.
  if (pipe2(RequestPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    throw Exception(QStringLiteral("Cannot watch for termination requests: ") +
                    QString::fromLocal8Bit(std::strerror(errno)));
  FNotifier = new QSocketNotifier(RequestPipe[0], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, &TerminationRequests::TakeRequests);

  struct sigaction action {};
  action.sa_handler = OnRequestSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the GUI thread's system calls carry on undisturbed
  for (size_t i = 0; i < RequestSignals.size(); ++i) {
    // The old action of each of the three signals is saved, also an ignored one, so the destructor
    // can put all of them back.
    sigaction(RequestSignals[i], nullptr, &PreviousActions[i]);
    if (PreviousActions[i].sa_handler != SIG_IGN) sigaction(RequestSignals[i], &action, nullptr);
  }
}

TerminationRequests::~TerminationRequests() {
  for (size_t i = 0; i < RequestSignals.size(); ++i)
    sigaction(RequestSignals[i], &PreviousActions[i], nullptr);
  // The notifier is deleted before the descriptor it watches is closed.
  delete FNotifier;
  for (int& end : RequestPipe) {
    close(end);
    end = -1;
  }
}

void TerminationRequests::TakeRequests() {
  char requests[64];
  // Drains every waiting byte, so several signals before the event loop gets here give one handler
  // call.
  while (read(RequestPipe[0], requests, sizeof requests) > 0) {
  }
  qCInfo(lcApp) << "Asked to end by a signal";
  RunReported(FHandler);
}
