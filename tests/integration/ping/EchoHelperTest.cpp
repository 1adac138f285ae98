// SPDX-License-Identifier: MIT
// The echo helper on a real raw socket in a private network: it answers well-formed requests,
// refuses every other message without sending anything, sends nothing but echo requests, and
// ends when its channel closes.
#include "platform/IcmpEcho.h"
#include "platform/IcmpEchoHelper.h"
#include "support/NetNamespace.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The one address the private network puts on lo, so echoes to it are answered inside the
// namespace.
const TIPAddr Host = inet_addr("1.1.1.2");
const Bytes Payload = {'w', 'i', 'r', 'e', 'v', 'a', 'n', 'e'};
// One byte longer than Payload, for a request whose data exceeds the size its header announces.
const Bytes LongerPayload = {'w', 'i', 'r', 'e', 'v', 'a', 'n', 'e', '!'};

// Lays the request header out as its raw bytes, with the data right after it; an 8-byte payload
// gives a message of sizeof request + 8 bytes.
Bytes Message(const icmp::HelperRequest& request, const Bytes& data) {
  Bytes message(sizeof request + data.size());
  std::memcpy(message.data(), &request, sizeof request);
  std::copy(data.begin(), data.end(), message.begin() + sizeof request);
  return message;
}

// Sends the message as the program would and gives the helper's answer.
Bytes Exchange(int channel, const Bytes& message) {
  // A failed send or receive gives an empty answer, which the callers' size checks then report;
  // the buffer holds the answer header plus the largest reply the helper allows.
  if (send(channel, message.data(), message.size(), 0) < 0) return {};
  Bytes answer(sizeof(icmp::HelperAnswer) + icmp::LargestHelperReply);
  const ssize_t length = recv(channel, answer.data(), answer.size(), 0);
  answer.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return answer;
}

// How many ICMP packets of each type the namespace has carried since the last call.
std::map<int, int> IcmpTypesSeen(int spy) {
  // The spy socket's queue is drained, so each call counts only packets that arrived since the
  // previous one; type 8 is echo request, type 0 echo reply.
  std::map<int, int> seen;
  uint8_t packet[70000];
  for (ssize_t length; (length = recv(spy, packet, sizeof packet, MSG_DONTWAIT)) > 0;) {
    // The low nibble counts 32-bit words, so 0x45 gives a 20-byte IP header and the ICMP type at
    // offset 20.
    const size_t header = (packet[0] & 0x0F) * 4u;
    if (static_cast<size_t>(length) > header) ++seen[packet[header]];
  }
  return seen;
}

TEST(EchoHelper, AnswersOnlyWellFormedEchoRequestsAndEndsWithItsChannel) {
  // With datagram ICMP sockets not allowed, the echoes can only go out on a raw socket.
  WV_IN_PRIVATE_NETWORK({.loopbackAddresses = {"1.1.1.2"}, .datagramSockets = false});
  // Opened before the helper starts, so it receives a copy of every ICMP packet sent after that.
  const int spy = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  ASSERT_GE(spy, 0);
  const icmp::EchoHelper helper = icmp::StartEchoHelper();
  ASSERT_GE(helper.channel, 0) << std::strerror(errno);

  const icmp::HelperRequest echo{Host, 1000, 100, static_cast<uint16_t>(Payload.size()), 64};
  // Copies the well-formed request and alters one field, so each refused case differs from it in
  // just one way.
  const auto with = [&](auto change) {
    icmp::HelperRequest request = echo;
    change(request);
    return request;
  };
  struct Case {
    const char* name;
    Bytes message;
  };
  // Each of these must come back as a bare answer header with zero replies and BadRequest.
  const Case refused[] = {
      {"header cut short", Bytes(sizeof echo - 1, 0)},
      {"less data than announced", Message(echo, Bytes(Payload.begin(), Payload.end() - 1))},
      {"more data than announced", Message(echo, LongerPayload)},
      {"reply buffer below one record",
       Message(with([](auto& r) { r.replySize = sizeof(TIcmpEchoReply) - 1; }), Payload)},
      {"reply buffer beyond the largest reply",
       Message(with([](auto& r) { r.replySize = icmp::LargestHelperReply + 1; }), Payload)},
      {"longer than any request",
       Message(with([](auto& r) { r.dataSize = 0xFFFF; }), Bytes(0x10000, 0))},
  };
  for (const Case& c : refused) {
    const Bytes answer = Exchange(helper.channel, c.message);
    ASSERT_EQ(answer.size(), sizeof(icmp::HelperAnswer)) << c.name;
    icmp::HelperAnswer outcome;
    std::memcpy(&outcome, answer.data(), sizeof outcome);
    EXPECT_EQ(outcome.replies, 0u) << c.name;
    EXPECT_EQ(outcome.lastError, IpStatus::BadRequest) << c.name;
  }
  // 256 leaves 0 in the low byte, like 0; both must be refused as BadOption, in the outcome and in
  // the record.
  for (const uint16_t ttl : {0, 256}) {
    TIcmpEchoReply record;
    const icmp::EchoOutcome outcome =
        icmp::EchoThroughHelper(helper.channel, Host, Payload, ttl, &record, sizeof record, 1000);
    EXPECT_EQ(outcome.lastError, IpStatus::BadOption) << "TTL " << ttl;
    EXPECT_EQ(record.Status, IpStatus::BadOption) << "TTL " << ttl;
  }
  // An empty map proves that no refused request reached the network.
  EXPECT_EQ(IcmpTypesSeen(spy), (std::map<int, int>{})) << "a refused request sent a packet";

  // Room for one record and the echoed 8-byte payload; record.Data is the offset of that payload
  // within this buffer.
  uint8_t reply[sizeof(TIcmpEchoReply) + 16] = {};
  const icmp::EchoOutcome answered =
      icmp::EchoThroughHelper(helper.channel, Host, Payload, 64, reply, sizeof reply, 1000);
  EXPECT_EQ(answered.replies, 1u);
  EXPECT_EQ(answered.lastError, IpStatus::Success);
  TIcmpEchoReply record;
  std::memcpy(&record, reply, sizeof record);
  EXPECT_EQ(record.Address, Host);
  EXPECT_EQ(Bytes(reply + record.Data, reply + record.Data + record.DataSize), Payload);
  EXPECT_EQ(IcmpTypesSeen(spy), (std::map<int, int>{{8, 1}, {0, 1}}));  // one request, its reply

  icmp::StopEchoHelper(helper);
  // Signal 0 sends nothing; kill fails once the process no longer exists.
  EXPECT_NE(kill(helper.pid, 0), 0) << "the helper outlived its channel";
  close(spy);
}

}  // namespace
