// SPDX-License-Identifier: MIT
// The echo helper: a child process that alone holds the raw ICMP socket of a program given
// CAP_NET_RAW, so that the process that loads Qt and its plugins never holds one. It builds every
// packet itself and sends nothing but echo requests, whatever it is asked.
#pragma once

#include "IcmpEchoSocket.h"

#include <sys/types.h>

namespace icmp {

struct EchoHelper {
  int channel = -1;  // the program's end of the socket pair; -1 when there is no helper
  pid_t pid = -1;
};

// Starts the helper from a process that still holds CAP_NET_RAW and has one thread. The helper
// opens its raw socket, gives up every capability, closes every other descriptor and serves
// echoes until the channel closes or the program dies. No channel when it cannot get its socket.
EchoHelper StartEchoHelper();

// One echo through the helper, as EchoOnSocket does it.
EchoOutcome EchoThroughHelper(int channel, TIPAddr destination, std::span<const uint8_t> data,
                              int ttl, void* replyBuffer, uint32_t replySize, uint32_t timeout);

// Closes the channel, which ends the helper, and waits for its end.
void StopEchoHelper(const EchoHelper& helper);

}  // namespace icmp
