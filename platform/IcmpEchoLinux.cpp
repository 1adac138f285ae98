// SPDX-License-Identifier: MIT
#include "IcmpEcho.h"

#include "Capabilities.h"
#include "IcmpPacket.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcIcmpEcho, "wirevane.platform.icmp", QtWarningMsg)

using Clock = std::chrono::steady_clock;

constexpr size_t LargestIpPacket = 65535;
constexpr size_t PacketCapacity = LargestIpPacket + 1;  // room to see a packet cut short
constexpr int DefaultTtl = 64;

thread_local uint32_t lastError = 0;

// The datagram kind needs no privilege, only a group inside net.ipv4.ping_group_range; the raw
// kind needs CAP_NET_RAW (root, or `setcap cap_net_raw+ep` on the program).
int OpenIcmpSocket() {
  const int datagram = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (datagram >= 0) return datagram;
  // EACCES: our group is outside net.ipv4.ping_group_range ("1 0", the default, admits none).
  // EPROTONOSUPPORT, EAFNOSUPPORT: a kernel built without ping sockets.
  qCDebug(lcIcmpEcho) << "datagram ICMP socket refused:" << std::strerror(errno);
  const int raw = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  // EPERM: no CAP_NET_RAW. EACCES: a security module forbids it.
  if (raw < 0) qCDebug(lcIcmpEcho) << "raw ICMP socket refused:" << std::strerror(errno);
  return raw;
}

// Capabilities belong to each thread, and Qt starts a thread of its own (the X connection's
// reader) before any window is built. So a program given CAP_NET_RAW by its file opens its ICMP
// socket while it is loaded, with one thread and no window yet, and gives up every capability at
// once; its first echo handle takes that socket.
int OpenSocketOfPrivilegedProgram() {
  if (!capabilities::Granted()) return -1;
  const int fd = OpenIcmpSocket();
  if (!capabilities::DropAll()) {
    qCCritical(lcIcmpEcho) << "cannot give up capabilities:" << std::strerror(errno);
    std::_Exit(EXIT_FAILURE);
  }
  return fd;
}

int earlySocket = OpenSocketOfPrivilegedProgram();

int SocketOption(int fd, int option) {
  int value = -1;
  socklen_t length = sizeof value;
  return getsockopt(fd, SOL_SOCKET, option, &value, &length) == 0 ? value : -1;
}

// A handle is the socket's descriptor; anything that is not an IPv4 ICMP socket is refused.
int EchoSocketOf(IcmpHandle handle) {
  if (handle > INT_MAX) return -1;
  const int fd = static_cast<int>(handle);
  const bool echoSocket =
      SocketOption(fd, SO_DOMAIN) == AF_INET && SocketOption(fd, SO_PROTOCOL) == IPPROTO_ICMP;
  return echoSocket ? fd : -1;
}

IcmpHandle CreateEchoHandle() {
  const int fd = earlySocket >= 0 ? std::exchange(earlySocket, -1) : OpenIcmpSocket();
  if (fd < 0) {
    lastError = static_cast<uint32_t>(errno);
    return InvalidIcmpHandle;
  }
  // The reply's time to live comes as ancillary data; ICMP errors about our requests, and
  // failures the kernel finds after sending, go to the socket's error queue.
  const int on = 1;
  if (setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on) != 0 ||
      setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0) {
    lastError = static_cast<uint32_t>(errno);
    close(fd);
    return InvalidIcmpHandle;
  }
  // Binding gives a datagram socket its identifier now rather than at the first request.
  const bool raw = SocketOption(fd, SO_TYPE) == SOCK_RAW;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (!raw && bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    lastError = static_cast<uint32_t>(errno);
    close(fd);
    return InvalidIcmpHandle;
  }
  qCDebug(lcIcmpEcho) << "opened" << (raw ? "raw" : "datagram") << "ICMP socket" << fd;
  return static_cast<IcmpHandle>(fd);
}

bool CloseEchoHandle(IcmpHandle handle) {
  const int fd = EchoSocketOf(handle);
  return fd >= 0 && close(fd) == 0;
}

// A raw socket's echoes carry an identifier of our choosing: one per process, random so that
// programs in other network namespaces of the same machine do not pick the same.
uint16_t ProcessIdentifier() {
  static const uint16_t identifier = static_cast<uint16_t>(QRandomGenerator::system()->generate());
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

uint32_t Refuse(uint32_t status) {
  lastError = status;
  return 0;
}

icmp::Received Failure(uint32_t status) {
  icmp::Received failure;
  failure.kind = icmp::Received::Kind::Error;
  failure.status = status;
  return failure;
}

// Reads what is queued (the error queue first), until something answers our request.
class EchoWaiter {
 public:
  EchoWaiter(int fd, bool raw, const icmp::EchoIdentity& ours) : fd_(fd), raw_(raw), ours_(ours) {}

  // A raw socket collects every ICMP packet of the host between requests; dropping them keeps
  // its buffer from overflowing before our answer arrives.
  void DiscardQueued() {
    while (recv(fd_, packet_.get(), PacketCapacity, MSG_DONTWAIT) >= 0) {
    }
    while (recv(fd_, packet_.get(), PacketCapacity, MSG_DONTWAIT | MSG_ERRQUEUE) >= 0) {
    }
  }

  // Foreign packets do not extend the wait: the deadline holds whatever arrives.
  icmp::Received Await(Clock::time_point deadline) {
    for (;;) {
      const auto now = Clock::now();
      if (now >= deadline) return Failure(IpStatus::RequestTimedOut);
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
      const timespec wait{static_cast<time_t>(left.count() / 1000000000),
                          static_cast<long>(left.count() % 1000000000)};
      pollfd poller{fd_, POLLIN, 0};
      const int ready = ppoll(&poller, 1, &wait, nullptr);
      if (ready < 0 && errno != EINTR) return Failure(icmp::StatusOfErrno(errno));
      if (ready <= 0) continue;
      if (poller.revents & POLLERR)
        if (auto answer = Drain(MSG_ERRQUEUE); answer.kind != icmp::Received::Kind::Foreign)
          return answer;
      if (poller.revents & POLLIN)
        if (auto answer = Drain(0); answer.kind != icmp::Received::Kind::Foreign) return answer;
    }
  }

 private:
  icmp::Received Drain(int queue) {
    for (;;) {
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
      const icmp::Received answer =
          queue == MSG_ERRQUEUE
              ? icmp::ParseErrorQueue(control, bytes, ours_)
              : icmp::ParsePacket(bytes, raw_, from.sin_addr.s_addr, control, ours_);
      if (answer.kind != icmp::Received::Kind::Foreign) return answer;
    }
  }

  int fd_;
  bool raw_;
  icmp::EchoIdentity ours_;
  // Left uninitialised: only what recv writes is read, and zeroing 64 KiB costs every echo.
  std::unique_ptr<uint8_t[]> packet_ = std::make_unique_for_overwrite<uint8_t[]>(PacketCapacity);
  alignas(cmsghdr) uint8_t control_[512] = {};
};

// Writes the reply record at the start of the buffer, and the echoed bytes after it.
uint32_t WriteReply(void* buffer, uint32_t size, const icmp::Received& answer,
                    Clock::duration roundTrip) {
  TIcmpEchoReply record;
  record.Address = answer.from;
  record.Status = answer.status;
  record.RTT = static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(roundTrip).count());
  if (answer.ttl >= 0) record.Options.TTL = static_cast<uint8_t>(answer.ttl);
  const bool replied = answer.kind == icmp::Received::Kind::Reply;
  auto* bytes = static_cast<uint8_t*>(buffer);
  if (replied) {
    const size_t count = std::min<size_t>(answer.data.size(), size - sizeof record);
    if (count > 0) std::memcpy(bytes + sizeof record, answer.data.data(), count);
    record.DataSize = static_cast<uint16_t>(count);
    record.Data = sizeof record;
  }
  std::memcpy(bytes, &record, sizeof record);
  lastError = replied ? IpStatus::Success : answer.status;
  return replied ? 1 : 0;
}

uint32_t SendEcho(IcmpHandle handle, TIPAddr destination, const void* data, uint16_t size,
                  const TIPOptionInformation* options, void* replyBuffer, uint32_t replySize,
                  uint32_t timeout) {
  const int fd = EchoSocketOf(handle);
  if (fd < 0) return Refuse(IpStatus::InvalidHandle);
  if (replySize < sizeof(TIcmpEchoReply)) return Refuse(IpStatus::BufferTooSmall);
  const auto start = Clock::now();
  const auto finish = [&](const icmp::Received& answer) {
    return WriteReply(replyBuffer, replySize, answer, Clock::now() - start);
  };
  // Linux takes a time to live of 1..255 only.
  const int ttl = options ? options->TTL : DefaultTtl;
  if (ttl == 0 || setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0)
    return finish(Failure(IpStatus::BadOption));

  const bool raw = SocketOption(fd, SO_TYPE) == SOCK_RAW;
  const icmp::EchoIdentity ours{raw ? ProcessIdentifier() : KernelIdentifier(fd), NextSequence(),
                                destination};
  const auto request = icmp::BuildEchoRequest(ours.identifier, ours.sequence,
                                              {static_cast<const uint8_t*>(data), size_t{size}});
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = destination;
  EchoWaiter waiter(fd, raw, ours);  // holds the bytes the answer's data points into
  waiter.DiscardQueued();
  // An unreachable network or an oversized packet fails here, at once.
  if (sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to) < 0)
    return finish(Failure(icmp::StatusOfErrno(errno)));
  return finish(waiter.Await(start + std::chrono::milliseconds(timeout)));
}

// Linux sockets need no start-up and no library: those steps succeed as they are, and the
// echo functions are this file's own.
class LinuxIcmpEchoService final : public IcmpEchoService {
 public:
  bool StartSockets() override { return true; }
  void CleanupSockets() override {}
  EchoModule LoadModule() override { return 1; }
  void FreeModule(EchoModule) override {}
  TIcmpCreateFile FindCreateFile(EchoModule) override { return CreateEchoHandle; }
  TIcmpCloseHandle FindCloseHandle(EchoModule) override { return CloseEchoHandle; }
  TIcmpSendEcho FindSendEcho(EchoModule) override { return SendEcho; }
  uint32_t LastError() const override { return lastError; }
};

}  // namespace

IcmpEchoService& IcmpEchoService::Default() {
  static LinuxIcmpEchoService service;
  return service;
}
