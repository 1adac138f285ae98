// SPDX-License-Identifier: MIT
// Reading what an ICMP socket hands back: only our own answer counts, in either socket's form;
// ICMP errors about our request become its IP status; anything short or damaged is foreign.
#include "platform/IcmpEcho.h"
#include "platform/IcmpPacket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <functional>

namespace {

using Bytes = std::vector<uint8_t>;
using Kind = icmp::Received::Kind;

// Replies must come from Destination; the ICMP error cases are sent by Router.
const TIPAddr Destination = inet_addr("192.0.2.1");
const TIPAddr Router = inet_addr("198.51.100.9");
// The request in flight: a reply or a quoted request must match its identifier 0x1234, sequence 7
// and destination.
const icmp::EchoIdentity Ours{0x1234, 7, Destination};
const Bytes Payload{'a', 'b', 'c'};

// Builds an echo of any type by taking a request and rewriting its type, then storing a fresh
// checksum big-endian in bytes 2 and 3.
Bytes Echo(uint8_t type, uint16_t identifier, uint16_t sequence, const Bytes& data = Payload) {
  Bytes packet = icmp::BuildEchoRequest(identifier, sequence, data);
  packet[0] = type;
  // The checksum field must be zero while summing, or the request's old checksum would be folded
  // into the new one.
  packet[2] = packet[3] = 0;
  const uint16_t checksum = icmp::Checksum(packet);
  packet[2] = static_cast<uint8_t>(checksum >> 8);
  packet[3] = static_cast<uint8_t>(checksum);
  return packet;
}

// A minimal IPv4 header: version 4 with five 32-bit words, the total length big-endian, the TTL,
// protocol ICMP, and both addresses in network order; its own checksum stays zero.
Bytes IpHeader(TIPAddr from, TIPAddr to, uint8_t ttl, size_t payloadLength) {
  Bytes header(20);
  header[0] = 0x45;
  header[2] = static_cast<uint8_t>((20 + payloadLength) >> 8);
  header[3] = static_cast<uint8_t>(20 + payloadLength);
  header[8] = ttl;
  header[9] = 1;  // ICMP
  std::memcpy(&header[12], &from, 4);
  std::memcpy(&header[16], &to, 4);
  return header;
}

// Takes the head by value, so both operands stay unchanged.
Bytes operator+(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// An ICMP error from the router quoting the IP header and first 8 bytes of a request.
Bytes IcmpError(uint8_t type, uint8_t code, TIPAddr quotedTo, uint16_t identifier) {
  // The quoted request always uses Ours.sequence, so the error cases vary only in the identifier
  // and the quoted destination.
  const Bytes request = Echo(8, identifier, Ours.sequence);
  Bytes message{type, code, 0, 0, 0, 0, 0, 0};
  message = message + IpHeader(inet_addr("192.0.2.200"), quotedTo, 1, request.size()) +
            Bytes(request.begin(), request.begin() + 8);
  const uint16_t checksum = icmp::Checksum(message);
  message[2] = static_cast<uint8_t>(checksum >> 8);
  message[3] = static_cast<uint8_t>(checksum);
  return message;
}

// One ancillary record laid out as the kernel lays it (see cmsg(3)).
Bytes ControlRecord(int level, int type, const Bytes& data) {
  // Rounds up to a multiple of sizeof(size_t); with 8-byte words, 20 becomes 24. cmsg_len counts
  // the aligned header plus the unpadded data, while the record itself is padded to the aligned
  // length.
  const auto align = [](size_t n) { return (n + sizeof(size_t) - 1) & ~(sizeof(size_t) - 1); };
  cmsghdr header{};
  header.cmsg_len = align(sizeof header) + data.size();
  header.cmsg_level = level;
  header.cmsg_type = type;
  Bytes record(align(header.cmsg_len));
  std::memcpy(record.data(), &header, sizeof header);
  std::copy(data.begin(), data.end(), record.begin() + static_cast<long>(align(sizeof header)));
  return record;
}

// Raw bytes of a value in host byte order, the way ancillary data is filled in.
template <class T>
Bytes BytesOf(const T& value) {
  Bytes bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// The TTL arrives as an int in an IP_TTL record, which the cases pair with packets that carry no
// IP header.
Bytes TtlRecord(int ttl) {
  return ControlRecord(IPPROTO_IP, IP_TTL, BytesOf(ttl));
}

// An IP_RECVERR record holds the extended error followed by the offender's address. An offender of
// 0 gives an AF_UNSPEC address, as in the locally raised case.
Bytes QueuedError(uint8_t origin, uint32_t errnoValue, uint8_t type, uint8_t code,
                  TIPAddr offender) {
  sock_extended_err error{};
  error.ee_errno = errnoValue;
  error.ee_origin = origin;
  error.ee_type = type;
  error.ee_code = code;
  sockaddr_in address{};
  address.sin_family = offender ? AF_INET : AF_UNSPEC;
  address.sin_addr.s_addr = offender;
  return ControlRecord(IPPROTO_IP, IP_RECVERR, BytesOf(error) + BytesOf(address));
}

TEST(IcmpPacket, ChecksumAndRequestAreWhatTheWireExpects) {
  // The worked example of RFC 1071.
  EXPECT_EQ(icmp::Checksum(Bytes{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}), 0x220d);
  // Identifier 0x1234 and sequence 0x0102 follow big-endian after the type, code and checksum,
  // then the data; a correct checksum makes the whole packet sum to 0.
  const Bytes request = icmp::BuildEchoRequest(0x1234, 0x0102, Bytes{1, 2, 3});
  EXPECT_EQ(Bytes(request.begin() + 4, request.end()), (Bytes{0x12, 0x34, 1, 2, 1, 2, 3}));
  EXPECT_EQ(request[0], 8);
  EXPECT_EQ(icmp::Checksum(request), 0);
}

// withIpHeader tells whether the packet starts with an IP header, and source is the sender the
// socket reported. status and from are checked only when the kind is not Foreign.
struct PacketCase {
  const char* name;
  Bytes packet;
  bool withIpHeader;
  TIPAddr source;
  Kind kind;
  uint32_t status = 0;
  TIPAddr from = 0;
};

class IcmpPacketParse : public testing::TestWithParam<PacketCase> {};

TEST_P(IcmpPacketParse, TellsOursFromForeign) {
  const PacketCase& c = GetParam();
  // Empty ancillary data, so these cases depend on the packet and its sender alone.
  const auto received = icmp::ParsePacket(c.packet, c.withIpHeader, c.source, {}, Ours);
  EXPECT_EQ(received.kind, c.kind);
  if (c.kind == Kind::Foreign) return;
  EXPECT_EQ(received.status, c.status);
  EXPECT_EQ(received.from, c.from);
}

// Flips the lowest bit of the last byte, which breaks the checksum without changing the length.
Bytes Damaged(Bytes packet) {
  packet.back() ^= 0x01;
  return packet;
}

const Bytes OurReply = Echo(0, Ours.identifier, Ours.sequence);

// A reply counts only with type 0 and with our identifier, sequence, source and a good checksum.
// The raw forms also need a whole IPv4 header: 0x46 claims 24 header bytes in a 22-byte packet,
// and 0x65 is version 6. Types 3 and 11 quoting our identifier and destination become errors,
// while a redirect, type 5, stays Foreign.
INSTANTIATE_TEST_SUITE_P(
    Packets, IcmpPacketParse,
    testing::Values(
        PacketCase{"OurReply", OurReply, false, Destination, Kind::Reply, 0, Destination},
        PacketCase{"ForeignIdentifier", Echo(0, 0x4321, Ours.sequence), false, Destination,
                   Kind::Foreign},
        PacketCase{"EarlierSequence", Echo(0, Ours.identifier, 6), false, Destination,
                   Kind::Foreign},
        PacketCase{"OtherSource", OurReply, false, Router, Kind::Foreign},
        PacketCase{"BadChecksum", Damaged(OurReply), false, Destination, Kind::Foreign},
        PacketCase{"ShorterThanHeader", Bytes(OurReply.begin(), OurReply.begin() + 7), false,
                   Destination, Kind::Foreign},
        PacketCase{"OurOwnRequest", Echo(8, Ours.identifier, Ours.sequence), false, Destination,
                   Kind::Foreign},
        PacketCase{"RawReply", IpHeader(Destination, 0, 57, OurReply.size()) + OurReply, true,
                   Destination, Kind::Reply, 0, Destination},
        PacketCase{"RawTruncatedIpHeader",
                   Bytes{0x46, 0, 0, 0, 0, 0, 0, 0, 64, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                   true, Destination, Kind::Foreign},
        PacketCase{"RawNotIpv4", Bytes(40, 0x65), true, Destination, Kind::Foreign},
        PacketCase{"HostUnreachable", IcmpError(3, 1, Destination, Ours.identifier), false, Router,
                   Kind::Error, IpStatus::DestinationHostUnreachable, Router},
        PacketCase{"NetUnreachableRaw",
                   IpHeader(Router, 0, 60, 36) + IcmpError(3, 0, Destination, Ours.identifier),
                   true, Router, Kind::Error, IpStatus::DestinationNetUnreachable, Router},
        PacketCase{"TimeExceeded", IcmpError(11, 0, Destination, Ours.identifier), false, Router,
                   Kind::Error, IpStatus::TtlExpiredInTransit, Router},
        PacketCase{"ErrorAboutAnotherDestination", IcmpError(3, 1, Router, Ours.identifier), false,
                   Router, Kind::Foreign},
        PacketCase{"ErrorAboutAForeignRequest", IcmpError(3, 1, Destination, 0x4321), false, Router,
                   Kind::Foreign},
        PacketCase{"RedirectIsNoError", IcmpError(5, 1, Destination, Ours.identifier), false,
                   Router, Kind::Foreign}),
    [](const auto& info) { return std::string(info.param.name); });

// The TTL comes from the IP_TTL record, or from byte 8 of the IP header in the raw form; with
// neither, ttl is -1.
TEST(IcmpPacket, AReplyCarriesItsDataAndTheTimeToLiveOfEitherSource) {
  const auto datagram = icmp::ParsePacket(OurReply, false, Destination, TtlRecord(57), Ours);
  EXPECT_EQ(Bytes(datagram.data.begin(), datagram.data.end()), Payload);
  EXPECT_EQ(datagram.ttl, 57);
  const Bytes raw = IpHeader(Destination, 0, 61, OurReply.size()) + OurReply;
  EXPECT_EQ(icmp::ParsePacket(raw, true, Destination, {}, Ours).ttl, 61);
  EXPECT_EQ(icmp::ParsePacket(OurReply, false, Destination, {}, Ours).ttl, -1);
}

TEST(IcmpPacket, AQueuedErrorAboutOurRequestBecomesItsStatus) {
  const Bytes request = Echo(8, Ours.identifier, Ours.sequence);
  struct Case {
    const char* name;
    Bytes control;
    TIPAddr quotedTo;
    Bytes payload;
    Kind kind;
    uint32_t status;
    TIPAddr from;
  };
  // A queued error maps by origin: an ICMP origin by its type and code, and a local EMSGSIZE to
  // PacketTooBig with no sender. The error record is still found after a TTL record, while a
  // request cut to 6 bytes, a foreign sequence or another quoted destination stays Foreign.
  const Case cases[] = {
      {"IcmpOrigin", QueuedError(SO_EE_ORIGIN_ICMP, EHOSTUNREACH, 3, 0, Router), Destination,
       request, Kind::Error, IpStatus::DestinationNetUnreachable, Router},
      {"LocalOrigin", QueuedError(SO_EE_ORIGIN_LOCAL, EMSGSIZE, 0, 0, 0), Destination, request,
       Kind::Error, IpStatus::PacketTooBig, 0},
      {"AfterATtlRecord", TtlRecord(3) + QueuedError(SO_EE_ORIGIN_ICMP, 0, 11, 0, Router),
       Destination, request, Kind::Error, IpStatus::TtlExpiredInTransit, Router},
      {"AboutAnotherDestination", QueuedError(SO_EE_ORIGIN_ICMP, 0, 3, 1, Router), Router, request,
       Kind::Foreign, 0, 0},
      {"ForeignRequest", QueuedError(SO_EE_ORIGIN_ICMP, 0, 3, 1, Router), Destination,
       Echo(8, Ours.identifier, 99), Kind::Foreign, 0, 0},
      {"NoErrorRecord", TtlRecord(3), Destination, request, Kind::Foreign, 0, 0},
      {"ShortPayload", QueuedError(SO_EE_ORIGIN_ICMP, 0, 3, 1, Router), Destination,
       Bytes(request.begin(), request.begin() + 6), Kind::Foreign, 0, 0},
  };
  for (const Case& c : cases) {
    const auto received = icmp::ParseErrorQueue(c.control, c.quotedTo, c.payload, Ours);
    EXPECT_EQ(received.kind, c.kind) << c.name;
    EXPECT_EQ(received.status, c.status) << c.name;
    EXPECT_EQ(received.from, c.from) << c.name;
  }
}

TEST(IcmpPacket, AncillaryDataWithImpossibleLengthsIsIgnored) {
  const Bytes request = Echo(8, Ours.identifier, Ours.sequence);
  Bytes control = QueuedError(SO_EE_ORIGIN_ICMP, 0, 3, 1, Router);
  // Each length written over cmsg_len must leave the result Foreign: 0, 8 (shorter than the
  // header), one past the buffer and the largest size_t.
  for (const size_t length : {size_t{0}, size_t{8}, control.size() + 1, ~size_t{0}}) {
    Bytes broken = control;
    std::memcpy(broken.data(), &length, sizeof length);
    EXPECT_EQ(icmp::ParseErrorQueue(broken, Destination, request, Ours).kind, Kind::Foreign)
        << length;
  }
  // A buffer ending one byte before the record's end is Foreign as well.
  const Bytes cutShort(control.begin(), control.end() - 1);
  EXPECT_EQ(icmp::ParseErrorQueue(cutShort, Destination, request, Ours).kind, Kind::Foreign);
}

}  // namespace
