// SPDX-License-Identifier: MIT
// IPv4 addresses as text, and blocking name resolution.
#pragma once

#include "core/Service.h"

#include <QString>

#include <cstdint>

// An IPv4 address in network byte order.
using TIPAddr = uint32_t;
// All 32 bits set: what text that is no dotted address converts to.
constexpr TIPAddr AddressNone = 0xFFFFFFFF;

// The error codes of name lookups, as the Windows Sockets family numbers them.
namespace LookupError {
constexpr uint16_t Interrupted = 10004;  // the lookup was cancelled
constexpr uint16_t InvalidArgument = 10022;
constexpr uint16_t AlreadyDone = 10037;  // too late to cancel: the lookup has completed
constexpr uint16_t NoBuffers = 10055;
constexpr uint16_t HostNotFound = 11001;
constexpr uint16_t TryAgain = 11002;
constexpr uint16_t NoRecovery = 11003;
constexpr uint16_t NoData = 11004;  // the name exists but has no IPv4 address
}  // namespace LookupError

// Dotted text as inet_aton reads it: "10.1" is 10.0.0.1, "0x7f.1" is 127.0.0.1, and text after
// the address and a blank is ignored. Anything else, and text with a NUL inside, gives AddressNone.
TIPAddr ParseIPv4Address(const QString& text);
// The dotted-decimal text of an address.
QString IPv4AddressText(TIPAddr address);

struct HostEntry {
  uint16_t error = 0;             // 0, or one of the LookupError codes
  QString name;                   // the official (canonical) name
  TIPAddr address = AddressNone;  // the first IPv4 address
};

class HostNames : public Service<HostNames> {
 public:
  virtual ~HostNames() = default;
  // Blocks while the system resolver looks the name up; IPv4 only. The default service may be
  // called from any thread.
  virtual HostEntry Resolve(const QString& name) = 0;
  static HostNames& Default();
};
