// SPDX-License-Identifier: MIT
// TICMP on real ICMP sockets: to 127.0.0.1 here, and to addresses on lo in a private network
// namespace, through the datagram socket and through the raw one.
#include "fakes/QtPrinters.h"
#include "ping/Icmp.h"
#include "platform/IcmpPacket.h"
#include "support/NetNamespace.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const QByteArray Payload56 =
    QByteArray("Pinging from Marlin code written by T. Varnok") + QByteArray(11, ' ');

// A client, or the reason this machine gives none.
std::unique_ptr<TICMP> MakeClient(std::string& whyNot) {
  try {
    return std::make_unique<TICMP>();
  } catch (const TICMPException& error) {
    whyNot = error.Message().toStdString() +
             ": neither ping_group_range nor CAP_NET_RAW allows ICMP sockets here";
    return nullptr;
  }
}

// The sockets of one kind open in our network namespace (the header line not counted).
int OpenSockets(const char* table) {
  std::ifstream file(std::string("/proc/self/net/") + table);
  int lines = 0;
  for (std::string line; std::getline(file, line);) ++lines;
  return lines - 1;
}

struct Outcome {
  int32_t replies;
  TIcmpEchoReply reply;
  int32_t errorCode;
  QByteArray echoed;
  QStringList events;
  Clock::duration took;
};

Outcome PingOnce(TICMP& icmp, const QString& address, int32_t timeout = 1000) {
  Outcome outcome{};
  icmp.SetAddress(address);
  icmp.SetTimeout(timeout);
  icmp.SetOnEchoRequest(TNotifyEvent([&](QObject*) { outcome.events.append("request"); }));
  icmp.SetOnEchoReply(TICMPReply([&](QObject*, int32_t replies) {
    outcome.events.append("reply " + QString::number(replies));
    outcome.echoed = icmp.EchoedData().toByteArray();
  }));
  const auto start = Clock::now();
  outcome.replies = icmp.Ping();
  outcome.took = Clock::now() - start;
  outcome.reply = icmp.Reply();
  outcome.errorCode = icmp.ErrorCode();
  return outcome;
}

void ExpectAnswered(const Outcome& outcome, const char* from) {
  EXPECT_EQ(outcome.replies, 1);
  EXPECT_EQ(outcome.events, (QStringList{"request", "reply 1"}));
  EXPECT_EQ(outcome.reply.Status, IpStatus::Success);
  EXPECT_EQ(outcome.reply.Address, inet_addr(from));
  EXPECT_EQ(outcome.reply.DataSize, 56);
  EXPECT_EQ(outcome.reply.Data, sizeof(TIcmpEchoReply));
  EXPECT_EQ(outcome.reply.Options.TTL, 64);  // what Linux answers with
  EXPECT_EQ(outcome.echoed, Payload56);
  EXPECT_EQ(outcome.errorCode, 0);
}

TEST(Echo, LoopbackAnswers) {
  std::string whyNot;
  const auto icmp = MakeClient(whyNot);
  if (!icmp) GTEST_SKIP() << whyNot;
  ExpectAnswered(PingOnce(*icmp, "127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(icmp->HostName(), "127.0.0.1");
  EXPECT_EQ(icmp->HostIP(), "127.0.0.1");
}

enum class Kind { Datagram, Raw };

std::string KindName(const testing::TestParamInfo<Kind>& info) {
  return info.param == Kind::Datagram ? "Datagram" : "Raw";
}

// Only the socket kind under test is allowed, so a working echo proves that kind works.
netns::Options Only(Kind kind, netns::Options options) {
  options.datagramSockets = kind == Kind::Datagram;
  options.rawSockets = kind == Kind::Raw;
  return options;
}

class EchoThrough : public testing::TestWithParam<Kind> {};

TEST_P(EchoThrough, ARingHostOnLoAnswers) {
  WV_IN_PRIVATE_NETWORK(Only(GetParam(), {.loopbackAddresses = {"1.1.1.2"}}));
  std::string whyNot;
  const auto icmp = MakeClient(whyNot);
  ASSERT_TRUE(icmp) << whyNot;
  EXPECT_EQ(OpenSockets(GetParam() == Kind::Datagram ? "icmp" : "raw"), 1);
  ExpectAnswered(PingOnce(*icmp, "1.1.1.2"), "1.1.1.2");
  ExpectAnswered(PingOnce(*icmp, "1.1.1.2"), "1.1.1.2");  // the next sequence number too
}

TEST_P(EchoThrough, AnUnconfiguredAddressFailsAtOnce) {
  WV_IN_PRIVATE_NETWORK(Only(GetParam(), {.loopbackAddresses = {"1.1.1.2"}}));
  std::string whyNot;
  const auto icmp = MakeClient(whyNot);
  ASSERT_TRUE(icmp) << whyNot;
  const Outcome outcome = PingOnce(*icmp, "1.1.1.3", 10000);
  EXPECT_EQ(outcome.replies, 0);
  EXPECT_EQ(outcome.events, (QStringList{"request", "reply 0"}));
  EXPECT_EQ(outcome.errorCode, static_cast<int32_t>(IpStatus::DestinationNetUnreachable));
  EXPECT_EQ(outcome.reply.Status, IpStatus::DestinationNetUnreachable);
  EXPECT_LT(outcome.took, 5s);  // far from the 10 s time-out
}

// The wait is bounded by the time-out on both sides: not cut short, and far from twice as long.
TEST_P(EchoThrough, AnIgnoredEchoTimesOutAfterTheTimeout) {
  WV_IN_PRIVATE_NETWORK(Only(GetParam(), {.loopbackAddresses = {"1.1.1.2"}, .ignoreEcho = true}));
  std::string whyNot;
  const auto icmp = MakeClient(whyNot);
  ASSERT_TRUE(icmp) << whyNot;
  const Outcome outcome = PingOnce(*icmp, "1.1.1.2", 2000);
  EXPECT_EQ(outcome.replies, 0);
  EXPECT_EQ(outcome.events, (QStringList{"request", "reply 0"}));
  EXPECT_EQ(outcome.errorCode, static_cast<int32_t>(IpStatus::RequestTimedOut));
  EXPECT_EQ(outcome.reply.Status, IpStatus::RequestTimedOut);
  EXPECT_GE(outcome.took, 2000ms);
  EXPECT_LT(outcome.took, 3000ms);
}

// A raw socket that sees every ICMP packet of the namespace, our own requests included.
class IcmpSpy {
 public:
  IcmpSpy() : fd_(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP)) {}
  ~IcmpSpy() { close(fd_); }
  bool IsOpen() const { return fd_ >= 0; }
  // The IP time to live of the first echo request seen, -1 when none was.
  int RequestTtl() {
    uint8_t packet[1500];
    for (ssize_t length; (length = recv(fd_, packet, sizeof packet, 0)) > 0;) {
      const size_t headerLength = (packet[0] & 0x0F) * 4u;
      if (static_cast<size_t>(length) > headerLength && packet[headerLength] == 8) return packet[8];
    }
    return -1;
  }

 private:
  int fd_;
};

TEST_P(EchoThrough, EachRequestCarriesTheTimeToLiveSetForIt) {
  // The spy needs a raw socket; the datagram socket is still the one the client takes.
  WV_IN_PRIVATE_NETWORK(
      {.loopbackAddresses = {"1.1.1.2"}, .datagramSockets = GetParam() == Kind::Datagram});
  std::string whyNot;
  const auto icmp = MakeClient(whyNot);
  ASSERT_TRUE(icmp) << whyNot;
  for (const int32_t ttl : {33, 300}) {
    IcmpSpy spy;
    ASSERT_TRUE(spy.IsOpen());
    icmp->SetTTL(ttl);
    EXPECT_EQ(PingOnce(*icmp, "1.1.1.2").replies, 1);
    EXPECT_EQ(spy.RequestTtl(), ttl & 0xFF) << "TTL " << ttl;
  }
  // 256 leaves 0 in the low bits, which Linux does not send.
  icmp->SetTTL(256);
  const Outcome refused = PingOnce(*icmp, "1.1.1.2");
  EXPECT_EQ(refused.replies, 0);
  EXPECT_EQ(refused.errorCode, static_cast<int32_t>(IpStatus::BadOption));
}

// Answers a request to 1.1.1.2 as an attacker on the path could, then as the host does: first a
// destination-unreachable from 10.9.9.9 that quotes the request with its numbers but sent to
// another destination, then 200 ms later the genuine reply.
class Forger {
 public:
  // Its sockets are open before the request can go out.
  Forger()
      : spy_(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP)),
        other_(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP)) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = inet_addr("10.9.9.9");
    bind(other_, reinterpret_cast<const sockaddr*>(&from), sizeof from);
    thread_ = std::thread([this] { Run(); });
  }
  ~Forger() {
    thread_.join();
    close(spy_);
    close(other_);
  }
  Forger(const Forger&) = delete;
  Forger& operator=(const Forger&) = delete;

 private:
  static void Send(int fd, std::vector<uint8_t> message, const char* to) {
    message[2] = message[3] = 0;
    const uint16_t checksum = icmp::Checksum(message);
    message[2] = static_cast<uint8_t>(checksum >> 8);
    message[3] = static_cast<uint8_t>(checksum);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr(to);
    sendto(fd, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&address),
           sizeof address);
  }

  // The first echo request to 1.1.1.2 that the namespace carries, from its ICMP header on.
  std::vector<uint8_t> Request() const {
    uint8_t packet[1500];
    for (const auto limit = Clock::now() + 5s; Clock::now() < limit;) {
      pollfd poller{spy_, POLLIN, 0};
      if (poll(&poller, 1, 100) <= 0) continue;
      const ssize_t length = recv(spy_, packet, sizeof packet, 0);
      const size_t header = (packet[0] & 0x0F) * 4u;
      if (length > static_cast<ssize_t>(header) + 8 && packet[header] == 8 &&
          std::memcmp(packet + 16, "\x01\x01\x01\x02", 4) == 0) {
        std::vector<uint8_t> request(static_cast<size_t>(length) - header);
        std::memcpy(request.data(), packet + header, request.size());
        return request;
      }
    }
    return {};
  }

  void Run() {
    const std::vector<uint8_t> request = Request();
    if (request.empty()) return;
    // Type 3 code 1, then the quoted IP header (1.1.1.2 to 10.8.8.8) and 8 bytes of ours.
    constexpr uint8_t Head[] = {3, 1, 0,  0, 0, 0, 0, 0, 0x45, 0, 0,  84, 0, 0,
                                0, 0, 64, 1, 0, 0, 1, 1, 1,    2, 10, 8,  8, 8};
    std::vector<uint8_t> error(sizeof Head + 8);
    std::memcpy(error.data(), Head, sizeof Head);
    std::memcpy(error.data() + sizeof Head, request.data(), 8);
    Send(other_, error, "1.1.1.2");
    std::this_thread::sleep_for(200ms);
    std::vector<uint8_t> reply = request;
    reply[0] = 0;
    Send(spy_, reply, "1.1.1.2");
  }

  int spy_;
  int other_;
  std::thread thread_;
};

TEST_P(EchoThrough, AForgedErrorAboutAnotherDestinationDoesNotEndTheWait) {
  // The forger needs a raw socket; the datagram socket is still the one the client takes.
  WV_IN_PRIVATE_NETWORK({.loopbackAddresses = {"1.1.1.2", "10.9.9.9"},
                         .datagramSockets = GetParam() == Kind::Datagram,
                         .ignoreEcho = true});
  std::string whyNot;
  const auto icmp = MakeClient(whyNot);
  ASSERT_TRUE(icmp) << whyNot;
  Outcome outcome;
  {
    Forger forger;
    outcome = PingOnce(*icmp, "1.1.1.2", 3000);
  }
  ExpectAnswered(outcome, "1.1.1.2");
}

INSTANTIATE_TEST_SUITE_P(Sockets, EchoThrough, testing::Values(Kind::Datagram, Kind::Raw),
                         KindName);

// What a router says about an echo comes back at once as the reply's status, from the router's
// address, and counts as no reply: the time to live running out on the way, or no route on.
class EchoBehindARouter : public testing::TestWithParam<Kind> {};

TEST_P(EchoBehindARouter, TheRouterReportsAtOnceWhatStopsTheEcho) {
  WV_IN_PRIVATE_NETWORK(Only(GetParam(), {}));
  netns::RoutedNetwork network;
  ASSERT_EQ(network.Build(), "");
  std::string whyNot;
  const auto icmp = MakeClient(whyNot);
  ASSERT_TRUE(icmp) << whyNot;
  struct Case {
    const char* name;
    const char* address;
    int32_t ttl;
    int32_t replies;
    uint32_t status;
    const char* from;
  };
  for (const Case& c : {
           Case{"answered", netns::RoutedNetwork::Host, 64, 1, IpStatus::Success,
                netns::RoutedNetwork::Host},
           Case{"time to live 1", netns::RoutedNetwork::Host, 1, 0, IpStatus::TtlExpiredInTransit,
                netns::RoutedNetwork::Router},
           Case{"no route", netns::RoutedNetwork::NoRoute, 64, 0,
                IpStatus::DestinationHostUnreachable, netns::RoutedNetwork::Router},
       }) {
    SCOPED_TRACE(c.name);
    icmp->SetTTL(c.ttl);
    const Outcome outcome = PingOnce(*icmp, c.address, 10000);
    EXPECT_EQ(outcome.replies, c.replies);
    EXPECT_EQ(outcome.events, (QStringList{"request", "reply " + QString::number(c.replies)}));
    EXPECT_EQ(outcome.reply.Status, c.status);
    EXPECT_EQ(outcome.errorCode, static_cast<int32_t>(c.status));
    EXPECT_EQ(outcome.reply.Address, inet_addr(c.from));
    EXPECT_LT(outcome.took, 5s);  // far from the 10 s time-out
  }
}

INSTANTIATE_TEST_SUITE_P(Sockets, EchoBehindARouter, testing::Values(Kind::Datagram, Kind::Raw),
                         KindName);

TEST(EchoInPrivateNetwork, TheDatagramSocketIsPreferredWhenBothAreAllowed) {
  WV_IN_PRIVATE_NETWORK({.loopbackAddresses = {"1.1.1.2"}});
  std::string whyNot;
  const auto icmp = MakeClient(whyNot);
  ASSERT_TRUE(icmp) << whyNot;
  EXPECT_EQ(OpenSockets("icmp"), 1);
  EXPECT_EQ(OpenSockets("raw"), 0);
}

TEST(EchoInPrivateNetwork, WithNeitherSocketAllowedTheClientCannotBeMade) {
  WV_IN_PRIVATE_NETWORK({.datagramSockets = false, .rawSockets = false});
  try {
    TICMP icmp;
    FAIL() << "no exception";
  } catch (const TICMPException& error) {
    EXPECT_EQ(error.Message(), "Unable to get ping handle");
  }
}

// Another program's echo traffic reaches a raw socket too: it is not ours, and it must not
// stretch the wait beyond the time-out.
TEST(EchoInPrivateNetwork, ForeignTrafficNeitherCountsNorExtendsTheWait) {
  WV_IN_PRIVATE_NETWORK(Only(Kind::Raw, {.loopbackAddresses = {"1.1.1.2"}, .ignoreEcho = true}));
  std::string whyNot;
  const auto icmp = MakeClient(whyNot);
  ASSERT_TRUE(icmp) << whyNot;

  std::atomic<bool> stop = false;
  std::thread chatter([&stop] {
    const int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("1.1.1.2");
    // Echo replies that come from our destination, with numbers not ours.
    uint8_t reply[8] = {0, 0, 0xF7, 0xF0, 0x08, 0x0F, 0, 0};
    while (!stop) {
      sendto(fd, reply, sizeof reply, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      std::this_thread::sleep_for(10ms);
    }
    close(fd);
  });
  const Outcome outcome = PingOnce(*icmp, "1.1.1.2", 300);
  stop = true;
  chatter.join();
  EXPECT_EQ(outcome.replies, 0);
  EXPECT_EQ(outcome.reply.Status, IpStatus::RequestTimedOut);
  EXPECT_LT(outcome.took, 300ms + 2s);
}

}  // namespace
