// SPDX-License-Identifier: MIT
// One echo on an ICMP socket of either kind: what the echo service does in the program, and what
// the echo helper does for it when only the helper may hold a raw socket. Free of Qt, so that the
// helper loads nothing.
#pragma once

#include "platform/HostNames.h"

#include <cstdint>
#include <span>

namespace icmp {

constexpr int DefaultTtl = 64;

// An ICMP socket of the kind (SOCK_DGRAM or SOCK_RAW) ready for echoes; -1 with errno set when the
// kind is refused.
int OpenEchoSocket(int type);

// What an echo needs to know of its socket, learnt once as the socket is opened and kept with it:
// an echo then asks the kernel nothing but the echo itself.
struct EchoSocket {
  int fd = -1;
  bool raw = false;
  uint16_t kernelIdentifier = 0;  // a datagram socket's bound "port", which its echoes carry
  int ttl = -1;                   // as last set; -1 before the first echo
};

// The socket opened by OpenEchoSocket, learnt.
EchoSocket LearnEchoSocket(int fd);

struct EchoOutcome {
  uint32_t replies = 0;    // the number of reply records written: 0 or 1
  uint32_t lastError = 0;  // an IpStatus value: Success when answered
};

// Sends one echo request with the data and time to live, waits at most timeout ms for its answer
// and writes the reply record at the start of the reply buffer (replySize >= 28 bytes), the
// echoed bytes after it.
EchoOutcome EchoOnSocket(EchoSocket& socket, TIPAddr destination, std::span<const uint8_t> data,
                         int ttl, void* replyBuffer, uint32_t replySize, uint32_t timeout);

}  // namespace icmp
