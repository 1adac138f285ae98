// SPDX-License-Identifier: MIT
// ICMP echo packets: building a request, and reading what an ICMP socket hands back (a packet, or
// a message from its error queue). Pure functions over bytes, so they can be tested and fuzzed
// without a socket.
#pragma once

#include "platform/HostNames.h"

#include <cstdint>
#include <span>
#include <vector>

namespace icmp {

constexpr size_t HeaderSize = 8;

// What marks a packet as the answer to our request: the socket's identifier (the datagram socket
// rewrites it, so it is whatever the kernel uses), the request's sequence number and the
// address it went to.
struct EchoIdentity {
  uint16_t identifier = 0;
  uint16_t sequence = 0;
  TIPAddr destination = 0;
};

struct Received {
  enum class Kind { Foreign, Reply, Error };
  Kind kind = Kind::Foreign;      // Foreign: not about our request, or not readable
  TIPAddr from = 0;               // the replying host, or the one that reported the error
  uint32_t status = 0;            // an IpStatus value: Success for a reply
  int ttl = -1;                   // the reply's time to live, -1 when unknown
  std::span<const uint8_t> data;  // the echoed bytes of a reply, inside the packet
};

// One's-complement sum over 16-bit big-endian words, as ICMP checks it.
uint16_t Checksum(std::span<const uint8_t> bytes);

// An echo request with the checksum filled in.
std::vector<uint8_t> BuildEchoRequest(uint16_t identifier, uint16_t sequence,
                                      std::span<const uint8_t> data);

// A packet read from the socket: starting with its IP header for the raw kind
// (withIpHeader), at the ICMP header for the datagram kind. source is the sender's address as
// the socket reported it; control is the message's ancillary data (for the IP_TTL record).
Received ParsePacket(std::span<const uint8_t> packet, bool withIpHeader, TIPAddr source,
                     std::span<const uint8_t> control, const EchoIdentity& ours);

// A message read from the error queue: its ancillary data (the IP_RECVERR record and the
// offender's address), the destination of the packet it is about (the message's address) and
// its payload (the start of that packet).
Received ParseErrorQueue(std::span<const uint8_t> control, TIPAddr quotedDestination,
                         std::span<const uint8_t> payload, const EchoIdentity& ours);

// The IP status of an ICMP error message; Success for a type that is no error.
uint32_t StatusOfIcmpError(uint8_t type, uint8_t code);
// The IP status of a failed socket call.
uint32_t StatusOfErrno(int error);

}  // namespace icmp
