// SPDX-License-Identifier: MIT
// The ICMP echo service: the records it shares with its callers, its set-up steps, and the
// sending of one echo request.
#pragma once

#include "core/Service.h"
#include "platform/HostNames.h"

#include <cstdint>
#include <functional>

// The options of a request, and of a reply. 8 bytes; OptionsData is a 32-bit reference to IP
// option bytes, which nothing here sends.
struct TIPOptionInformation {
  uint8_t TTL = 0;
  uint8_t TOS = 0;
  uint8_t Flags = 0;
  uint8_t OptionsSize = 0;
  uint32_t OptionsData = 0;
};
static_assert(sizeof(TIPOptionInformation) == 8);

// One echo reply as the service writes it at the start of the reply buffer, 28 bytes. A pointer
// does not fit the 32-bit Data field on a 64-bit system, so Data holds the offset of the echoed
// bytes from the start of the reply buffer (sizeof(TIcmpEchoReply) when there are any).
struct TIcmpEchoReply {
  TIPAddr Address = 0;  // the replying host, or the one that reported an error
  uint32_t Status = 0;  // an IpStatus value; 0 is success
  uint32_t RTT = 0;     // milliseconds
  uint16_t DataSize = 0;
  uint16_t Reserved = 0;
  uint32_t Data = 0;
  TIPOptionInformation Options;  // Options.TTL is the reply's time to live
};
static_assert(sizeof(TIcmpEchoReply) == 28);

// IP status values of a reply, and the service's error codes, as the Windows family numbers them.
namespace IpStatus {
constexpr uint32_t Success = 0;
constexpr uint32_t BufferTooSmall = 11001;
constexpr uint32_t DestinationNetUnreachable = 11002;
constexpr uint32_t DestinationHostUnreachable = 11003;
constexpr uint32_t DestinationProtocolUnreachable = 11004;
constexpr uint32_t DestinationPortUnreachable = 11005;
constexpr uint32_t NoResources = 11006;
constexpr uint32_t BadOption = 11007;
constexpr uint32_t PacketTooBig = 11009;
constexpr uint32_t RequestTimedOut = 11010;
constexpr uint32_t BadRequest = 11011;
constexpr uint32_t BadRoute = 11012;
constexpr uint32_t TtlExpiredInTransit = 11013;
constexpr uint32_t TtlExpiredReassembly = 11014;
constexpr uint32_t ParameterProblem = 11015;
constexpr uint32_t SourceQuench = 11016;
constexpr uint32_t BadDestination = 11018;
constexpr uint32_t GeneralFailure = 11050;
constexpr uint32_t InvalidHandle = 6;
}  // namespace IpStatus

using IcmpHandle = uint32_t;
constexpr IcmpHandle InvalidIcmpHandle = 0xFFFFFFFF;
using EchoModule = uintptr_t;  // 0 while not loaded

// The service's three entry points; an empty function is one the module does not provide.
using TIcmpCreateFile = std::function<IcmpHandle()>;
using TIcmpCloseHandle = std::function<bool(IcmpHandle)>;
// (handle, destination, request data, request size, options, reply buffer, reply buffer size,
// timeout in ms) -> the number of replies written at the start of the reply buffer. A reply
// that is an ICMP error (unreachable, time exceeded) is written with that status and counts 0.
using TIcmpSendEcho =
    std::function<uint32_t(IcmpHandle, TIPAddr, const void*, uint16_t, const TIPOptionInformation*,
                           void*, uint32_t, uint32_t)>;

class IcmpEchoService : public Service<IcmpEchoService> {
 public:
  virtual ~IcmpEchoService() = default;
  // The set-up steps, in the order a client takes them, each with its undoing.
  virtual bool StartSockets() = 0;
  virtual void CleanupSockets() = 0;
  virtual EchoModule LoadModule() = 0;
  virtual void FreeModule(EchoModule module) = 0;
  virtual TIcmpCreateFile FindCreateFile(EchoModule module) = 0;
  virtual TIcmpCloseHandle FindCloseHandle(EchoModule module) = 0;
  virtual TIcmpSendEcho FindSendEcho(EchoModule module) = 0;
  // The reason of the calling thread's last failure: an IpStatus value after a send.
  virtual uint32_t LastError() const = 0;
  static IcmpEchoService& Default();
};
