// SPDX-License-Identifier: MIT
#include "platform/IcmpEchoHelper.h"

#include "platform/Capabilities.h"
#include "platform/IcmpEcho.h"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

namespace icmp {

namespace {

constexpr size_t LargestData = 65535;
constexpr size_t LargestRequest = sizeof(HelperRequest) + LargestData;
constexpr size_t LargestAnswer = sizeof(HelperAnswer) + LargestHelperReply;
static_assert(LargestHelperReply == sizeof(TIcmpEchoReply) + LargestData);

// Closes every descriptor but the two (the second may be -1).
void CloseAllBut(int first, int second) {
  unsigned next = 0;
  for (const int keep : {std::min(first, second), std::max(first, second)}) {
    if (keep < 0) continue;
    const auto fd = static_cast<unsigned>(keep);
    if (fd > next) close_range(next, fd - 1, 0);
    next = fd + 1;
  }
  close_range(next, ~0U, 0);
}

// The data of a request of the expected shape; nothing (and false) for any other message.
bool ReadRequest(std::span<const uint8_t> message, HelperRequest& request,
                 std::span<const uint8_t>& data) {
  if (message.size() < sizeof request) return false;
  std::memcpy(&request, message.data(), sizeof request);
  data = message.subspan(sizeof request);
  return data.size() == request.dataSize && request.replySize >= sizeof(TIcmpEchoReply) &&
         request.replySize <= LargestHelperReply;
}

// Answers one message into the buffer (LargestAnswer bytes); gives the answer's length.
size_t Serve(EchoSocket& raw, std::span<const uint8_t> message, uint8_t* answer) {
  HelperRequest request;
  std::span<const uint8_t> data;
  HelperAnswer outcome{0, IpStatus::BadRequest};
  size_t recordSize = 0;
  if (ReadRequest(message, request, data)) {
    uint8_t* reply = answer + sizeof outcome;
    const EchoOutcome echo = EchoOnSocket(raw, request.destination, data, request.ttl, reply,
                                          request.replySize, request.timeout);
    outcome = {echo.replies, echo.lastError};
    TIcmpEchoReply record;
    std::memcpy(&record, reply, sizeof record);
    recordSize = sizeof record + record.DataSize;
  }
  std::memcpy(answer, &outcome, sizeof outcome);
  return sizeof outcome + recordSize;
}

[[noreturn]] void ServeEchoes(int channel, int rawFd) {
  EchoSocket raw = LearnEchoSocket(rawFd);
  const auto request = std::make_unique_for_overwrite<uint8_t[]>(LargestRequest + 1);
  const auto answer = std::make_unique_for_overwrite<uint8_t[]>(LargestAnswer);
  for (;;) {
    // A longer message is cut to one byte more than the largest request, and so refused.
    const ssize_t length = recv(channel, request.get(), LargestRequest + 1, 0);
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) _exit(0);  // the program closed its end, or ended
    const size_t answered = Serve(raw, {request.get(), static_cast<size_t>(length)}, answer.get());
    if (send(channel, answer.get(), answered, MSG_NOSIGNAL) < 0) _exit(0);
  }
}

[[noreturn]] void RunHelper(int channel, pid_t program) {
  // Ends with the program, even a killed one: by this signal when it dies, by the end of the
  // channel when it closes its end.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != program) _exit(0);
  prctl(PR_SET_NAME, "wirevane-echo");
  // The program may not trace us, so nothing loaded there can take our socket (ptrace,
  // pidfd_getfd, /proc/PID/fd); and nothing here could gain privileges again.
  prctl(PR_SET_DUMPABLE, 0);
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  const int raw = OpenEchoSocket(SOCK_RAW);
  int error = raw < 0 ? errno : 0;
  if (!capabilities::DropAll() && error == 0) error = errno != 0 ? errno : EPERM;
  CloseAllBut(channel, raw);
  send(channel, &error, sizeof error, MSG_NOSIGNAL);
  if (error != 0) _exit(1);
  ServeEchoes(channel, raw);
}

int StartError(int channel) {
  int error = EPIPE;  // the helper ended without a word
  while (recv(channel, &error, sizeof error, 0) < 0 && errno == EINTR) {
  }
  return error;
}

}  // namespace

EchoHelper StartEchoHelper() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return {};
  const pid_t program = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(pair[0]);
    RunHelper(pair[1], program);
  }
  const int error = pid < 0 ? errno : 0;
  close(pair[1]);
  const EchoHelper helper{pair[0], pid};
  if (error != 0) {
    close(pair[0]);
    errno = error;
    return {};
  }
  if (const int started = StartError(pair[0]); started != 0) {
    StopEchoHelper(helper);
    errno = started;
    return {};
  }
  return helper;
}

EchoOutcome EchoThroughHelper(int channel, TIPAddr destination, std::span<const uint8_t> data,
                              int ttl, void* replyBuffer, uint32_t replySize, uint32_t timeout) {
  const HelperRequest request{destination, timeout, std::min(replySize, LargestHelperReply),
                              static_cast<uint16_t>(data.size()), static_cast<uint16_t>(ttl)};
  std::vector<uint8_t> message(sizeof request + data.size());
  std::memcpy(message.data(), &request, sizeof request);
  if (!data.empty()) std::memcpy(message.data() + sizeof request, data.data(), data.size());
  if (send(channel, message.data(), message.size(), MSG_NOSIGNAL) < 0)
    return {0, IpStatus::GeneralFailure};

  const auto answer = std::make_unique_for_overwrite<uint8_t[]>(LargestAnswer);
  ssize_t length = -1;
  while ((length = recv(channel, answer.get(), LargestAnswer, 0)) < 0 && errno == EINTR) {
  }
  HelperAnswer outcome;
  if (length < static_cast<ssize_t>(sizeof outcome)) return {0, IpStatus::GeneralFailure};
  std::memcpy(&outcome, answer.get(), sizeof outcome);
  const size_t recordSize = std::min<size_t>(length - sizeof outcome, request.replySize);
  std::memcpy(replyBuffer, answer.get() + sizeof outcome, recordSize);
  return {outcome.replies, outcome.lastError};
}

void StopEchoHelper(const EchoHelper& helper) {
  close(helper.channel);
  while (waitpid(helper.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace icmp
