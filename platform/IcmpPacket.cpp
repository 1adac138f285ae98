// SPDX-License-Identifier: MIT
#include "platform/IcmpPacket.h"

#include "platform/IcmpEcho.h"

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace icmp {

namespace {

// Type 0 and type 8 are ICMP's echo reply and echo request, and protocol 1 marks ICMP in an IPv4
// header. A header with no options takes 20 bytes.
constexpr uint8_t EchoReplyType = 0;
constexpr uint8_t EchoRequestType = 8;
constexpr uint8_t IcmpProtocol = 1;
constexpr size_t MinimumIpHeaderSize = 20;

// Reads a big-endian 16-bit word, so the bytes {0x12, 0x34} give 0x1234. The caller keeps at + 1
// inside the span.
uint16_t Read16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// Copies the bytes as they lie, without reordering them, so the result compares directly with
// addresses kept in the same byte order.
TIPAddr ReadAddress(std::span<const uint8_t> bytes, size_t at) {
  TIPAddr address = 0;
  std::memcpy(&address, bytes.data() + at, sizeof address);
  return address;
}

// The length of the IPv4 header that starts the bytes, 0 when there is no whole one.
size_t IpHeaderLength(std::span<const uint8_t> bytes) {
  // The high nibble of the first byte is the version, and the low nibble is the header length in
  // 32-bit words. For example, 0x45 gives 5 * 4 = 20 and 0x4F gives 60. A length below 20, or one
  // past the end of the bytes, yields 0.
  if (bytes.size() < MinimumIpHeaderSize || bytes[0] >> 4 != 4) return 0;
  const size_t length = static_cast<size_t>(bytes[0] & 0x0F) * 4;
  return length >= MinimumIpHeaderSize && length <= bytes.size() ? length : 0;
}

// The identifier sits at bytes 4–5 and the sequence at bytes 6–7. The caller has checked that the
// message holds at least HeaderSize bytes.
bool CarriesOurNumbers(std::span<const uint8_t> icmpMessage, const EchoIdentity& ours) {
  return Read16(icmpMessage, 4) == ours.identifier && Read16(icmpMessage, 6) == ours.sequence;
}

// An ICMP error quotes the IP header and the first 8 bytes of the packet it is about.
bool QuotesOurRequest(std::span<const uint8_t> quoted, const EchoIdentity& ours) {
  // Byte 9 is the protocol and byte 16 is the destination address, both inside the 20 bytes that
  // IpHeaderLength has guaranteed. After the quoted IP header, an echo request's 8 bytes must
  // follow.
  const size_t headerLength = IpHeaderLength(quoted);
  if (headerLength == 0 || quoted[9] != IcmpProtocol) return false;
  if (ReadAddress(quoted, 16) != ours.destination) return false;
  const auto request = quoted.subspan(headerLength);
  return request.size() >= HeaderSize && request[0] == EchoRequestType &&
         CarriesOurNumbers(request, ours);
}

// Rounds up to a multiple of sizeof(size_t). With an 8-byte size_t, 17 becomes 24 and 24 stays 24.
size_t ControlAlign(size_t length) {
  return (length + sizeof(size_t) - 1) & ~(sizeof(size_t) - 1);
}

// Visits each ancillary record (level, type, data) as CMSG_NXTHDR would, every length checked.
template <class Visit>
void ForEachControlRecord(std::span<const uint8_t> control, Visit visit) {
  // dataStart is where a record's data begins after its aligned header. Each header is copied out
  // with memcpy, so the buffer needs no alignment.
  const size_t dataStart = ControlAlign(sizeof(cmsghdr));
  size_t offset = 0;
  while (control.size() - offset >= sizeof(cmsghdr)) {
    cmsghdr header{};
    std::memcpy(&header, control.data() + offset, sizeof header);
    const size_t length = header.cmsg_len;
    // A cmsg_len shorter than its own header, or longer than what is left, ends the walk rather
    // than reading outside the buffer.
    if (length < dataStart || length > control.size() - offset) return;
    visit(header.cmsg_level, header.cmsg_type,
          control.subspan(offset + dataStart, length - dataStart));
    // A step past the end also ends the walk, which keeps offset <= control.size(). That way the
    // unsigned subtraction in the loop test cannot wrap.
    const size_t step = ControlAlign(length);
    if (step > control.size() - offset) return;
    offset += step;
  }
}

// Returns -1 without an IP_TTL record. A value outside 0..255 is ignored, and a later valid record
// replaces an earlier one.
int ControlTtl(std::span<const uint8_t> control) {
  int ttl = -1;
  ForEachControlRecord(control, [&](int level, int type, std::span<const uint8_t> data) {
    if (level != IPPROTO_IP || type != IP_TTL || data.size() < sizeof(int)) return;
    int value = 0;
    std::memcpy(&value, data.data(), sizeof value);
    if (value >= 0 && value <= 255) ttl = value;
  });
  return ttl;
}

// The status comes from the ICMP type and code, or from the errno when the error arose locally.
Received ErrorFromQueueRecord(std::span<const uint8_t> record) {
  sock_extended_err error{};
  std::memcpy(&error, record.data(), sizeof error);
  Received result;
  result.kind = Received::Kind::Error;
  if (error.ee_origin == SO_EE_ORIGIN_ICMP)
    result.status = StatusOfIcmpError(error.ee_type, error.ee_code);
  else if (error.ee_origin == SO_EE_ORIGIN_LOCAL)
    result.status = StatusOfErrno(static_cast<int>(error.ee_errno));
  // A mapping that gives Success, such as an ICMP type that is no error, becomes GeneralFailure,
  // so an Error never reads as an answer.
  if (result.status == IpStatus::Success) result.status = IpStatus::GeneralFailure;
  // The offender's address follows the record (SO_EE_OFFENDER).
  const auto offender = record.subspan(sizeof error);
  // The address is taken only when enough bytes follow and the family is AF_INET; otherwise from
  // stays 0.
  sockaddr_in address{};
  if (offender.size() >= sizeof address) {
    std::memcpy(&address, offender.data(), sizeof address);
    if (address.sin_family == AF_INET) result.from = address.sin_addr.s_addr;
  }
  return result;
}

}  // namespace

// An odd last byte counts as a word with a zero low byte. Carries are folded back in: for example,
// a sum of 0x1FFFE becomes 0xFFFE + 1 = 0xFFFF, whose complement is 0. A message carrying a
// correct checksum therefore sums to 0.
uint16_t Checksum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) sum += Read16(bytes, at);
  if (bytes.size() % 2 == 1) sum += static_cast<uint32_t>(bytes.back()) << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

// The vector starts zeroed, so the code byte is 0 and the checksum field is still 0 when Checksum
// runs. The result is then stored big-endian at bytes 2–3.
std::vector<uint8_t> BuildEchoRequest(uint16_t identifier, uint16_t sequence,
                                      std::span<const uint8_t> data) {
  std::vector<uint8_t> packet(HeaderSize + data.size());
  packet[0] = EchoRequestType;
  packet[4] = static_cast<uint8_t>(identifier >> 8);
  packet[5] = static_cast<uint8_t>(identifier);
  packet[6] = static_cast<uint8_t>(sequence >> 8);
  packet[7] = static_cast<uint8_t>(sequence);
  if (!data.empty()) std::memcpy(packet.data() + HeaderSize, data.data(), data.size());
  const uint16_t checksum = Checksum(packet);
  packet[2] = static_cast<uint8_t>(checksum >> 8);
  packet[3] = static_cast<uint8_t>(checksum);
  return packet;
}

Received ParsePacket(std::span<const uint8_t> packet, bool withIpHeader, TIPAddr source,
                     std::span<const uint8_t> control, const EchoIdentity& ours) {
  // The IP_TTL record is preferred; a raw packet falls back to the TTL byte at offset 8 of its IP
  // header. A short, non-ICMP or corrupted packet yields a default Received, whose kind is
  // Foreign.
  int ttl = ControlTtl(control);
  auto message = packet;
  if (withIpHeader) {
    const size_t headerLength = IpHeaderLength(packet);
    if (headerLength == 0 || packet[9] != IcmpProtocol) return {};
    if (ttl < 0) ttl = packet[8];
    message = packet.subspan(headerLength);
  }
  if (message.size() < HeaderSize || Checksum(message) != 0) return {};

  // The reply's data is a view into packet and lives only as long as packet's bytes.
  if (message[0] == EchoReplyType) {
    // Another process's echo, or a late answer to an earlier request, is not ours.
    if (source != ours.destination || !CarriesOurNumbers(message, ours)) return {};
    return {Received::Kind::Reply, source, IpStatus::Success, ttl, message.subspan(HeaderSize)};
  }
  // Any other type counts only if StatusOfIcmpError calls it an error and it quotes our request.
  // Its from is the reporting host, which may differ from the destination.
  const uint32_t status = StatusOfIcmpError(message[0], message[1]);
  if (status == IpStatus::Success || !QuotesOurRequest(message.subspan(HeaderSize), ours))
    return {};
  return {Received::Kind::Error, source, status, ttl, {}};
}

Received ParseErrorQueue(std::span<const uint8_t> control, TIPAddr quotedDestination,
                         std::span<const uint8_t> payload, const EchoIdentity& ours) {
  // As for an error read as a packet: only one about our request to our destination counts.
  if (quotedDestination != ours.destination || payload.size() < HeaderSize ||
      payload[0] != EchoRequestType || !CarriesOurNumbers(payload, ours))
    return {};
  // The result stays Foreign unless an IP_RECVERR record is large enough; when there are several,
  // the last one wins.
  Received result;
  ForEachControlRecord(control, [&](int level, int type, std::span<const uint8_t> data) {
    if (level == IPPROTO_IP && type == IP_RECVERR && data.size() >= sizeof(sock_extended_err))
      result = ErrorFromQueueRecord(data);
  });
  return result;
}

// Type 3 codes not listed, such as code 1, fall to host unreachable. Types not listed, including
// the echo types, give Success, which callers read as "not an error".
uint32_t StatusOfIcmpError(uint8_t type, uint8_t code) {
  switch (type) {
    case 3:  // destination unreachable
      switch (code) {
        case 0:   // network
        case 6:   // network unknown
        case 9:   // network administratively prohibited
        case 11:  // network for this type of service
          return IpStatus::DestinationNetUnreachable;
        case 2:
          return IpStatus::DestinationProtocolUnreachable;
        case 3:
          return IpStatus::DestinationPortUnreachable;
        case 4:  // fragmentation needed
          return IpStatus::PacketTooBig;
        case 5:  // source route failed
          return IpStatus::BadRoute;
        default:
          return IpStatus::DestinationHostUnreachable;
      }
    case 4:
      return IpStatus::SourceQuench;
    case 11:  // time exceeded
      return code == 1 ? IpStatus::TtlExpiredReassembly : IpStatus::TtlExpiredInTransit;
    case 12:
      return IpStatus::ParameterProblem;
    default:
      return IpStatus::Success;
  }
}

// Any errno not listed gives GeneralFailure.
uint32_t StatusOfErrno(int error) {
  switch (error) {
    case ENETUNREACH:
      return IpStatus::DestinationNetUnreachable;
    case EHOSTUNREACH:
    case EHOSTDOWN:
      return IpStatus::DestinationHostUnreachable;
    case ECONNREFUSED:
      return IpStatus::DestinationPortUnreachable;
    case EMSGSIZE:
      return IpStatus::PacketTooBig;
    case ENOBUFS:
    case ENOMEM:
      return IpStatus::NoResources;
    case EACCES:  // a broadcast address
      return IpStatus::BadDestination;
    default:
      return IpStatus::GeneralFailure;
  }
}

}  // namespace icmp
