// SPDX-License-Identifier: MIT
// Whatever a socket hands back, the packet reader must neither read out of bounds nor take a
// packet for our reply unless it carries our numbers and comes from our destination.
#include "platform/IcmpPacket.h"

#include <cstring>

namespace {

// Input: 1 flag byte, 2 bytes control length, the request's identifier, sequence and
// destination (8 bytes), the source (or, from the error queue, the destination the error
// quotes: 4 bytes), then the control bytes and the packet.
constexpr size_t PreambleSize = 1 + 2 + 8 + 4;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < PreambleSize) return 0;
  const std::span<const uint8_t> input(data, size);
  icmp::EchoIdentity ours;
  TIPAddr source = 0;
  std::memcpy(&ours.identifier, data + 3, 2);
  std::memcpy(&ours.sequence, data + 5, 2);
  std::memcpy(&ours.destination, data + 7, 4);
  std::memcpy(&source, data + 11, 4);
  const size_t controlLength = std::min<size_t>(data[1] | data[2] << 8, size - PreambleSize);
  const auto control = input.subspan(PreambleSize, controlLength);
  const auto packet = input.subspan(PreambleSize + controlLength);

  const bool fromErrorQueue = data[0] & 1;
  const icmp::Received received =
      fromErrorQueue ? icmp::ParseErrorQueue(control, source, packet, ours)
                     : icmp::ParsePacket(packet, data[0] & 2, source, control, ours);
  if (received.kind == icmp::Received::Kind::Reply) {
    Check(!fromErrorQueue && source == ours.destination);
    Check(received.data.data() >= packet.data() &&
          received.data.data() + received.data.size() <= packet.data() + packet.size());
  }
  if (received.kind == icmp::Received::Kind::Error) {
    Check(received.status != 0);
    Check(!fromErrorQueue || source == ours.destination);
  }
  Check(received.ttl >= -1 && received.ttl <= 255);
  return 0;
}
