// SPDX-License-Identifier: MIT
// The echo helper: a child process that alone holds the raw ICMP socket of a program given
// CAP_NET_RAW, so that the process that loads Qt and its plugins never holds one. It builds every
// packet itself and sends nothing but echo requests, whatever it is asked.
#pragma once

#include "platform/IcmpEchoSocket.h"

#include <sys/types.h>

namespace icmp {

// One request is one message of the socket pair: this header, then the echo's data.
struct HelperRequest {
  TIPAddr destination = 0;
  uint32_t timeout = 0;    // ms
  uint32_t replySize = 0;  // sizeof(TIcmpEchoReply) .. LargestHelperReply
  uint16_t dataSize = 0;   // the bytes that follow
  uint16_t ttl = 0;
};
// One answer: this header, then the reply record and its echoed bytes when the request was
// well formed (BadRequest, without a record, when it was not).
struct HelperAnswer {
  uint32_t replies = 0;
  uint32_t lastError = 0;
};
constexpr uint32_t LargestHelperReply = 28 + 65535;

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
