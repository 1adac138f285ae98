// SPDX-License-Identifier: MIT
#include "support/FakeDnsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

FakeDnsServer::FakeDnsServer(const std::string& address) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(53);
  if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) return;
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return;
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    close(fd_);
    fd_ = -1;
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Receive(); });
}

FakeDnsServer::~FakeDnsServer() {
  notifier_.reset();
  if (fd_ >= 0) close(fd_);
}

void FakeDnsServer::Receive() {
  for (;;) {
    Question question{std::vector<uint8_t>(512), {}};
    socklen_t fromLength = sizeof question.from;
    const ssize_t length = recvfrom(fd_, question.bytes.data(), question.bytes.size(), 0,
                                    reinterpret_cast<sockaddr*>(&question.from), &fromLength);
    if (length < 0) return;
    question.bytes.resize(static_cast<size_t>(length));
    ++questions_;
    if (holding_)
      held_.push_back(std::move(question));
    else
      AnswerNoSuchName(question);
  }
}

void FakeDnsServer::AnswerHeld() {
  holding_ = false;
  for (const Question& question : held_) AnswerNoSuchName(question);
  held_.clear();
}

// The question sent back with the response bit and rcode 3 (NXDOMAIN), nothing else.
void FakeDnsServer::AnswerNoSuchName(const Question& question) {
  std::vector<uint8_t> answer = question.bytes;
  if (answer.size() < 12) return;
  size_t end = 12;
  while (end < answer.size() && answer[end] != 0) end += answer[end] + 1u;
  end += 5;  // the root label, then type and class
  if (end > answer.size()) return;
  answer.resize(end);
  answer[2] = 0x81;  // response, recursion desired
  answer[3] = 0x83;  // recursion available, no such name
  for (size_t count = 6; count < 12; ++count) answer[count] = 0;  // no answer, authority, extra
  sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&question.from),
         sizeof question.from);
}
