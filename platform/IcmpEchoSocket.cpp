// SPDX-License-Identifier: MIT
#include "platform/IcmpEchoSocket.h"

#include "platform/IcmpEcho.h"
#include "platform/IcmpPacket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace icmp {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t LargestIpPacket = 65535;
constexpr size_t PacketCapacity = LargestIpPacket + 1;  // room to see a packet cut short

int SocketOption(int fd, int option) {
  int value = -1;
  socklen_t length = sizeof value;
  return getsockopt(fd, SOL_SOCKET, option, &value, &length) == 0 ? value : -1;
}

// A raw socket's echoes carry an identifier of our choosing: one per process, random so that
// programs in other network namespaces of the same machine do not pick the same.
uint16_t ProcessIdentifier() {
  static const uint16_t identifier = [] {
    uint16_t random = 0;
    while (getrandom(&random, sizeof random, 0) != sizeof random) {
    }
    return random;
  }();
  return identifier;
}

uint16_t NextSequence() {
  static std::atomic<uint16_t> sequence{0};
  return ++sequence;
}

// The datagram kind replaces the identifier with the socket's local "port", its bound one.
uint16_t KernelIdentifier(int fd) {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
  return ntohs(local.sin_port);
}

Received Failure(uint32_t status) {
  Received failure;
  failure.kind = Received::Kind::Error;
  failure.status = status;
  return failure;
}

// Reads what is queued (the error queue first), until something answers our request.
class EchoWaiter {
 public:
  EchoWaiter(int fd, bool raw, const EchoIdentity& ours) : fd_(fd), raw_(raw), ours_(ours) {}

  // A raw socket collects every ICMP packet of the host between requests; dropping them keeps
  // its buffer from overflowing before our answer arrives.
  void DiscardQueued() {
    while (recv(fd_, packet_.get(), PacketCapacity, MSG_DONTWAIT) >= 0) {
    }
    while (recv(fd_, packet_.get(), PacketCapacity, MSG_DONTWAIT | MSG_ERRQUEUE) >= 0) {
    }
  }

  // Foreign packets do not extend the wait: the deadline holds whatever arrives.
  Received Await(Clock::time_point deadline) {
    for (;;) {
      const auto now = Clock::now();
      if (now >= deadline) return Failure(IpStatus::RequestTimedOut);
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
      const timespec wait{static_cast<time_t>(left.count() / 1000000000),
                          static_cast<long>(left.count() % 1000000000)};
      pollfd poller{fd_, POLLIN, 0};
      const int ready = ppoll(&poller, 1, &wait, nullptr);
      if (ready < 0 && errno != EINTR) return Failure(StatusOfErrno(errno));
      if (ready <= 0) continue;
      if (poller.revents & POLLERR)
        if (auto answer = Drain(MSG_ERRQUEUE); answer.kind != Received::Kind::Foreign)
          return answer;
      if (poller.revents & POLLIN)
        if (auto answer = Drain(0); answer.kind != Received::Kind::Foreign) return answer;
    }
  }

 private:
  Received Drain(int queue) {
    for (;;) {
      // The sender; from the error queue, the destination of the request the error is about.
      sockaddr_in from{};
      iovec data{packet_.get(), PacketCapacity};
      msghdr message{};
      message.msg_name = &from;
      message.msg_namelen = sizeof from;
      message.msg_iov = &data;
      message.msg_iovlen = 1;
      message.msg_control = control_;
      message.msg_controllen = sizeof control_;
      const ssize_t length = recvmsg(fd_, &message, queue | MSG_DONTWAIT);
      if (length < 0) return {};
      const std::span<const uint8_t> bytes(packet_.get(), static_cast<size_t>(length));
      const std::span<const uint8_t> control(control_, message.msg_controllen);
      const Received answer = queue == MSG_ERRQUEUE
                                  ? ParseErrorQueue(control, from.sin_addr.s_addr, bytes, ours_)
                                  : ParsePacket(bytes, raw_, from.sin_addr.s_addr, control, ours_);
      if (answer.kind != Received::Kind::Foreign) return answer;
    }
  }

  int fd_;
  bool raw_;
  EchoIdentity ours_;
  // One per thread, kept from echo to echo; left uninitialised: only what recv writes is read.
  static thread_local inline const std::unique_ptr<uint8_t[]> packet_ =
      std::make_unique_for_overwrite<uint8_t[]>(PacketCapacity);
  alignas(cmsghdr) uint8_t control_[512] = {};
};

// Writes the reply record at the start of the buffer, and the echoed bytes after it.
EchoOutcome WriteReply(void* buffer, uint32_t size, const Received& answer,
                       Clock::duration roundTrip) {
  TIcmpEchoReply record;
  record.Address = answer.from;
  record.Status = answer.status;
  record.RTT = static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(roundTrip).count());
  if (answer.ttl >= 0) record.Options.TTL = static_cast<uint8_t>(answer.ttl);
  // An ICMP error (unreachable, time exceeded) is written with its status but counts as no
  // reply: an unreachable host is not an answered one, and the caller shows it so.
  const bool replied = answer.kind == Received::Kind::Reply;
  auto* bytes = static_cast<uint8_t*>(buffer);
  if (replied) {
    const size_t count = std::min<size_t>(answer.data.size(), size - sizeof record);
    if (count > 0) std::memcpy(bytes + sizeof record, answer.data.data(), count);
    record.DataSize = static_cast<uint16_t>(count);
    record.Data = sizeof record;
  }
  std::memcpy(bytes, &record, sizeof record);
  return {replied ? 1u : 0u, replied ? IpStatus::Success : answer.status};
}

}  // namespace

int OpenEchoSocket(int type) {
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return -1;
  // The reply's time to live comes as ancillary data; ICMP errors about our requests, and
  // failures the kernel finds after sending, go to the socket's error queue.
  const int on = 1;
  bool ready = setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on) == 0 &&
               setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) == 0;
  // Binding gives a datagram socket its identifier now rather than at the first request.
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (ready && type == SOCK_DGRAM)
    ready = bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0;
  if (ready) return fd;
  const int error = errno;
  close(fd);
  errno = error;
  return -1;
}

EchoSocket LearnEchoSocket(int fd) {
  const bool raw = SocketOption(fd, SO_TYPE) == SOCK_RAW;
  return {.fd = fd, .raw = raw, .kernelIdentifier = raw ? uint16_t{0} : KernelIdentifier(fd)};
}

EchoOutcome EchoOnSocket(EchoSocket& socket, TIPAddr destination, std::span<const uint8_t> data,
                         int ttl, void* replyBuffer, uint32_t replySize, uint32_t timeout) {
  const int fd = socket.fd;
  const auto start = Clock::now();
  const auto finish = [&](const Received& answer) {
    return WriteReply(replyBuffer, replySize, answer, Clock::now() - start);
  };
  // Linux takes a time to live of 1..255 only.
  if (ttl < 1 || ttl > 255) return finish(Failure(IpStatus::BadOption));
  if (ttl != socket.ttl) {
    if (setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0)
      return finish(Failure(IpStatus::BadOption));
    socket.ttl = ttl;
  }

  const bool raw = socket.raw;
  const EchoIdentity ours{raw ? ProcessIdentifier() : socket.kernelIdentifier, NextSequence(),
                          destination};
  const auto request = BuildEchoRequest(ours.identifier, ours.sequence, data);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = destination;
  EchoWaiter waiter(fd, raw, ours);  // holds the bytes the answer's data points into
  // A datagram socket gets only answers to its own identifier, and stale ones are told apart by
  // their sequence as they come.
  if (raw) waiter.DiscardQueued();
  // An unreachable network or an oversized packet fails here, at once.
  if (sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to) < 0)
    return finish(Failure(StatusOfErrno(errno)));
  return finish(waiter.Await(start + std::chrono::milliseconds(timeout)));
}

}  // namespace icmp
