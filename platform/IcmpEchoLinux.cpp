// SPDX-License-Identifier: MIT
#include "platform/IcmpEcho.h"

#include "platform/Capabilities.h"
#include "platform/IcmpEchoHelper.h"
#include "platform/IcmpPrivilege.h"

#include <QLoggingCategory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcIcmpEcho, "wirevane.platform.icmp", QtWarningMsg)

thread_local uint32_t lastError = 0;

// The echo helper of a program given CAP_NET_RAW: it waits here for the first echo handle,
// which then holds it and ends it when closed.
icmp::EchoHelper waitingHelper;
icmp::EchoHelper heldHelper;

// The datagram kind needs no privilege, only a group inside net.ipv4.ping_group_range; the raw
// kind needs CAP_NET_RAW: root here, since a program given it by its file holds its raw socket
// in the echo helper instead.
int OpenIcmpSocket() {
  const int datagram = icmp::OpenEchoSocket(SOCK_DGRAM);
  if (datagram >= 0) return datagram;
  // EACCES: our group is outside net.ipv4.ping_group_range ("1 0", the default, admits none).
  // EPROTONOSUPPORT, EAFNOSUPPORT: a kernel built without ping sockets.
  qCDebug(lcIcmpEcho) << "datagram ICMP socket refused:" << std::strerror(errno);
  const int raw = icmp::OpenEchoSocket(SOCK_RAW);
  // EPERM: no CAP_NET_RAW. EACCES: a security module forbids it.
  if (raw < 0) qCDebug(lcIcmpEcho) << "raw ICMP socket refused:" << std::strerror(errno);
  return raw;
}

bool DatagramSocketsAllowed() {
  const int datagram = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (datagram < 0) return false;
  close(datagram);
  return true;
}

bool HeldByHelper(IcmpHandle handle) {
  return heldHelper.channel >= 0 && handle == static_cast<IcmpHandle>(heldHelper.channel);
}

// The sockets of the open handles, by descriptor, each learnt as its handle was made.
class OpenSockets {
 public:
  void Add(int fd) {
    const std::lock_guard<std::mutex> lock(mutex_);
    sockets_[fd] = icmp::LearnEchoSocket(fd);
  }
  bool Remove(IcmpHandle handle) {
    if (handle > INT_MAX) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    return sockets_.erase(static_cast<int>(handle)) > 0;
  }
  // A copy, so that echoes on other threads need not wait; its time to live is written back.
  std::optional<icmp::EchoSocket> Find(IcmpHandle handle) {
    if (handle > INT_MAX) return std::nullopt;
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = sockets_.find(static_cast<int>(handle));
    return found != sockets_.end() ? std::optional(found->second) : std::nullopt;
  }
  void KeepTtl(const icmp::EchoSocket& socket) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const auto found = sockets_.find(socket.fd); found != sockets_.end())
      found->second.ttl = socket.ttl;
  }

 private:
  std::mutex mutex_;
  std::map<int, icmp::EchoSocket> sockets_;
};

// A handle is the channel to the echo helper (HeldByHelper), or else the descriptor of a socket
// of ours: anything else is refused.
OpenSockets& Sockets() {
  static OpenSockets sockets;
  return sockets;
}

IcmpHandle CreateEchoHandle() {
  if (waitingHelper.channel >= 0) {
    heldHelper = std::exchange(waitingHelper, {});
    return static_cast<IcmpHandle>(heldHelper.channel);
  }
  const int fd = OpenIcmpSocket();
  if (fd < 0) {
    lastError = static_cast<uint32_t>(errno);
    return InvalidIcmpHandle;
  }
  qCDebug(lcIcmpEcho) << "opened ICMP socket" << fd;
  Sockets().Add(fd);
  return static_cast<IcmpHandle>(fd);
}

bool CloseEchoHandle(IcmpHandle handle) {
  if (HeldByHelper(handle)) {
    icmp::StopEchoHelper(std::exchange(heldHelper, {}));
    return true;
  }
  return Sockets().Remove(handle) && close(static_cast<int>(handle)) == 0;
}

uint32_t Refuse(uint32_t status) {
  lastError = status;
  return 0;
}

uint32_t SendEcho(IcmpHandle handle, TIPAddr destination, const void* data, uint16_t size,
                  const TIPOptionInformation* options, void* replyBuffer, uint32_t replySize,
                  uint32_t timeout) {
  const bool helped = HeldByHelper(handle);
  std::optional<icmp::EchoSocket> socket = helped ? std::nullopt : Sockets().Find(handle);
  if (!helped && !socket) return Refuse(IpStatus::InvalidHandle);
  if (replySize < sizeof(TIcmpEchoReply)) return Refuse(IpStatus::BufferTooSmall);
  const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(data), size_t{size});
  const int ttl = options ? options->TTL : icmp::DefaultTtl;
  const icmp::EchoOutcome outcome =
      helped
          ? icmp::EchoThroughHelper(heldHelper.channel, destination, bytes, ttl, replyBuffer,
                                    replySize, timeout)
          : icmp::EchoOnSocket(*socket, destination, bytes, ttl, replyBuffer, replySize, timeout);
  if (socket) Sockets().KeepTtl(*socket);
  lastError = outcome.lastError;
  return outcome.replies;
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

void SeparateIcmpPrivilege() {
  if (!capabilities::Granted()) return;
  // Where the datagram kind is allowed, no privilege is needed at all.
  if (!DatagramSocketsAllowed()) {
    waitingHelper = icmp::StartEchoHelper();
    if (waitingHelper.channel < 0) qCDebug(lcIcmpEcho) << "no echo helper:" << std::strerror(errno);
  }
  if (!capabilities::DropAll()) {
    qCCritical(lcIcmpEcho) << "cannot give up capabilities:" << std::strerror(errno);
    std::_Exit(EXIT_FAILURE);
  }
}

IcmpEchoService& IcmpEchoService::Default() {
  static LinuxIcmpEchoService service;
  return service;
}
