// SPDX-License-Identifier: MIT
// TICMP over a scripted echo service and resolver: set-up and teardown, the request it builds,
// resolution and its cache, and the events of each outcome.
#include "fakes/FakeHostNames.h"
#include "fakes/FakeIcmpEchoService.h"
#include "fakes/QtPrinters.h"
#include "ping/Icmp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

// Converts dotted text to the network-order address that inet_addr gives, so expected destinations
// use the same encoding the client sends.
TIPAddr Ip(const char* dotted) {
  return inet_addr(dotted);
}

// One constructor failure: arrange breaks one fake step, message is the text TICMPException must
// carry, and calls is the exact trace the fake must record.
struct SetUpFailure {
  const char* name;
  void (*arrange)(FakeIcmpEchoService&);
  const char* message;
  QStringList calls;  // set-up and teardown, in order
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SetUpFailure& failure, std::ostream* out) {
  *out << failure.name;
}

class IcmpSetUp : public testing::TestWithParam<SetUpFailure> {};

// Builds TICMP with one step broken, so the constructor must throw; the FAIL inside the try is
// reached only if nothing is thrown.
TEST_P(IcmpSetUp, AFailedStepThrowsItsMessageAndTakesDownWhatWasBuilt) {
  FakeIcmpEchoService service;
  GetParam().arrange(service);
  try {
    TICMP icmp;
    FAIL() << "no exception";
  } catch (const TICMPException& error) {
    EXPECT_EQ(error.Message(), GetParam().message);
  }
  // Checked after the catch, so the trace includes the teardown that ran while the exception left
  // the constructor.
  EXPECT_EQ(service.calls, GetParam().calls);
}

// The fake's trace of a full set-up before the handle is made: sockets started, module loaded, and
// the three entry points looked up.
const QStringList AllFound{"StartSockets", "LoadModule", "FindCreateFile", "FindCloseHandle",
                           "FindSendEcho"};

// Each teardown undoes only what was built, in reverse: a failed module load undoes only the
// sockets, while a missing entry point or a failed handle also frees the module. The last lambda
// names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Steps, IcmpSetUp,
    testing::Values(
        SetUpFailure{"Sockets",
                     [](FakeIcmpEchoService& s) { s.failStartSockets = true; },
                     "Error initialising Winsock",
                     {"StartSockets", "CleanupSockets"}},
        SetUpFailure{"Module",
                     [](FakeIcmpEchoService& s) { s.failLoadModule = true; },
                     "Unable to register icmp.dll",
                     {"StartSockets", "LoadModule", "CleanupSockets"}},
        // All three are looked up before any is tested.
        SetUpFailure{
            "EntryPoint", [](FakeIcmpEchoService& s) { s.missingEntryPoint = "IcmpCreateFile"; },
            "Error loading dll functions", AllFound + QStringList{"FreeModule", "CleanupSockets"}},
        SetUpFailure{"Handle", [](FakeIcmpEchoService& s) { s.failCreateFile = true; },
                     "Unable to get ping handle",
                     AllFound + QStringList{"IcmpCreateFile", "FreeModule", "CleanupSockets"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Icmp, SetsUpInOrderAndTearsDownInReverse) {
  FakeIcmpEchoService service;
  {
    TICMP icmp;
    // Construction alone records the set-up trace, ending with IcmpCreateFile; clearing it leaves
    // only the teardown for the final check.
    EXPECT_EQ(service.calls, AllFound + QStringList{"IcmpCreateFile"});
    service.calls.clear();
    // The defaults are an empty address, a 56-byte payload, a 4000 ms time-out and a TTL of 64.
    EXPECT_EQ(icmp.Address(), "");
    EXPECT_EQ(icmp.Size(), 56);
    EXPECT_EQ(icmp.Timeout(), 4000);
    EXPECT_EQ(icmp.TTL(), 64);
  }
  // Leaving the scope runs the destructor, which closes the handle, frees the module and cleans up
  // sockets, the reverse of set-up.
  EXPECT_EQ(service.calls, (QStringList{"IcmpCloseHandle", "FreeModule", "CleanupSockets"}));
}

// Wires all three TICMP events into the fake's call trace, so events and service calls interleave
// in one ordered list.
class IcmpPing : public testing::Test {
 protected:
  // The fakes are declared before icmp, so they exist before its constructor runs.
  IcmpPing() {
    icmp.SetAddress("192.0.2.1");
    icmp.SetOnDisplay(TICMPDisplay([this](QObject* sender, const QString& msg) {
      EXPECT_EQ(sender, &icmp);
      // Each Display entry records ErrorCode at the moment the event fires, so tests see what the
      // code holds inside the handler.
      service.calls.append("Display " + msg + " #" + QString::number(icmp.ErrorCode()));
    }));
    icmp.SetOnEchoRequest(TNotifyEvent([this](QObject* sender) {
      EXPECT_EQ(sender, &icmp);
      // Records the resolved name, IP and error code as the request event fires, which happens
      // before the echo is sent.
      service.calls.append("EchoRequest to " + icmp.HostName() + " (" + icmp.HostIP() + ") #" +
                           QString::number(icmp.ErrorCode()));
    }));
    icmp.SetOnEchoReply(TICMPReply([this](QObject* sender, int32_t error) {
      EXPECT_EQ(sender, &icmp);
      service.calls.append("EchoReply " + QString::number(error));
    }));
    // Drops the set-up trace from construction so every test starts with an empty list.
    service.calls.clear();
  }

  FakeIcmpEchoService service;
  FakeHostNames names;
  TICMP icmp;
};

// size is the payload length set on TICMP; data is the exact bytes the echo must carry.
struct PayloadCase {
  int32_t size;
  QByteArray data;
};

class IcmpPayload : public IcmpPing, public testing::WithParamInterface<PayloadCase> {};

// The reply buffer the client passes is the payload size plus 28, e.g. 56 gives 84.
TEST_P(IcmpPayload, CarriesThePayloadTextPaddedWithSpaces) {
  icmp.SetSize(GetParam().size);
  EXPECT_EQ(icmp.Ping(), 1);
  ASSERT_EQ(service.echoes.size(), 1u);
  EXPECT_EQ(service.echoes[0].data, GetParam().data);
  EXPECT_EQ(service.echoes[0].replySize, static_cast<uint32_t>(GetParam().size) + 28);
}

// Covers an empty payload, cuts inside the text, exactly the text's length at 45, and 56, where 11
// spaces follow it.
INSTANTIATE_TEST_SUITE_P(
    Sizes, IcmpPayload,
    testing::Values(PayloadCase{0, ""}, PayloadCase{10, "Pinging fr"},
                    PayloadCase{20, "Pinging from Marlin "},
                    PayloadCase{45, "Pinging from Marlin code written by T. Varnok"},
                    PayloadCase{56, "Pinging from Marlin code written by T. Varnok           "}));

TEST_F(IcmpPing, SendsOnlyTheLowEightBitsOfTheTimeToLive) {
  // Each pair is the TTL set and the byte sent: 300 & 0xFF is 44, 256 wraps to 0, and -1 becomes
  // 255.
  for (const auto& [ttl, sent] :
       std::initializer_list<std::pair<int32_t, int>>{{64, 64}, {256, 0}, {300, 44}, {-1, 255}}) {
    icmp.SetTTL(ttl);
    icmp.Ping();
    EXPECT_EQ(service.echoes.back().options.TTL, sent) << "TTL " << ttl;
    // TOS and the options size stay zero whatever TTL is set.
    EXPECT_EQ(service.echoes.back().options.TOS, 0);
    EXPECT_EQ(service.echoes.back().options.OptionsSize, 0);
  }
}

TEST_F(IcmpPing, AnAnsweredEchoFiresRequestThenReplyAndKeepsTheFirstRecord) {
  icmp.SetTimeout(1000);
  // Replaces the fixture's reply handler so it can read EchoedData while the event runs.
  icmp.SetOnEchoReply(TICMPReply([this](QObject*, int32_t error) {
    service.calls.append("EchoReply " + QString::number(error));
    // The echoed bytes can be read from inside the event only.
    EXPECT_EQ(icmp.EchoedData(),
              QByteArray(QByteArray("Pinging from Marlin code written by T. Varnok") +
                         QByteArray(11, ' ')));
  }));
  EXPECT_EQ(icmp.Ping(), 1);
  // EchoRequest fires before IcmpSendEcho, then EchoReply carries the reply count 1; the error
  // code is 0 throughout.
  EXPECT_EQ(service.calls, (QStringList{"EchoRequest to 192.0.2.1 (192.0.2.1) #0", "IcmpSendEcho",
                                        "EchoReply 1"}));
  EXPECT_EQ(service.echoes[0].handle, FakeIcmpEchoService::Handle);
  EXPECT_EQ(service.echoes[0].destination, Ip("192.0.2.1"));
  EXPECT_EQ(service.echoes[0].timeout, 1000u);
  // Reply keeps the first record the service wrote: address, status 0, a 56-byte data size and TTL
  // 64.
  const TIcmpEchoReply reply = icmp.Reply();
  EXPECT_EQ(reply.Address, Ip("192.0.2.1"));
  EXPECT_EQ(reply.Status, 0u);
  EXPECT_EQ(reply.DataSize, 56);
  EXPECT_EQ(reply.Options.TTL, 64);
  EXPECT_EQ(icmp.ErrorCode(), 0);
  // Once Ping has returned, the echoed bytes are no longer available.
  EXPECT_TRUE(icmp.EchoedData().isEmpty());
}

TEST_F(IcmpPing, NoAnswerInTimeGivesZeroRepliesAndTheServiceReason) {
  // Makes the fake answer through its TimeOut helper, which yields no reply and the status 11010
  // checked below.
  service.answer = [this](const auto& echo, uint8_t* reply) {
    return service.TimeOut(echo, reply);
  };
  EXPECT_EQ(icmp.Ping(), 0);
  EXPECT_EQ(service.calls, (QStringList{"EchoRequest to 192.0.2.1 (192.0.2.1) #0", "IcmpSendEcho",
                                        "EchoReply 0"}));
  // Both ErrorCode and the kept reply's status carry the status the service wrote.
  EXPECT_EQ(icmp.ErrorCode(), 11010);
  EXPECT_EQ(icmp.Reply().Status, 11010u);
  // The next request starts afresh: its handlers no longer see the last one's reason.
  service.calls.clear();
  // The second request's event shows #0, so the error code is reset before the request event
  // fires.
  icmp.Ping();
  EXPECT_EQ(service.calls.first(), "EchoRequest to 192.0.2.1 (192.0.2.1) #0");
}

TEST_F(IcmpPing, WithoutHandlersTheRequestStillGoesOut) {
  // A second client with no handlers; it uses the fixture's fake service, so its echo lands in the
  // same echoes list.
  TICMP bare;
  bare.SetAddress("192.0.2.9");
  EXPECT_EQ(bare.Ping(), 1);
  EXPECT_EQ(service.echoes.back().destination, Ip("192.0.2.9"));
}

TEST_F(IcmpPing, ADottedDestinationIsItsOwnNameAndNeedsNoLookup) {
  icmp.SetAddress("10.1");
  icmp.Ping();
  EXPECT_EQ(icmp.HostName(), "10.1");
  EXPECT_EQ(icmp.HostIP(), "10.0.0.1");
  EXPECT_EQ(service.echoes.back().destination, Ip("10.0.0.1"));
  // Dotted text never reaches the resolver.
  EXPECT_TRUE(names.asked.isEmpty());
}

TEST_F(IcmpPing, ANameIsLookedUpOnceUntilTheAddressTextChanges) {
  // The name the resolver returns, not the address text, becomes HostName, as the first request's
  // event shows.
  names.entries["gateway.test"] = {0, "router.gateway.test", Ip("198.51.100.4")};
  names.entries["other.test"] = {0, "other.test", Ip("198.51.100.5")};
  icmp.SetAddress("gateway.test");
  icmp.Ping();
  EXPECT_EQ(service.calls.first(), "EchoRequest to router.gateway.test (198.51.100.4) #0");
  icmp.Ping();
  // Setting the same text again keeps the cached result, so three pings ask the resolver only
  // once.
  icmp.SetAddress("gateway.test");
  icmp.Ping();
  EXPECT_EQ(names.asked, QStringList{"gateway.test"});
  // Only a different text triggers a new lookup.
  icmp.SetAddress("other.test");
  icmp.Ping();
  EXPECT_EQ(names.asked, (QStringList{"gateway.test", "other.test"}));
  EXPECT_EQ(service.echoes.back().destination, Ip("198.51.100.5"));
}

TEST_F(IcmpPing, AnUnresolvableNameSaysSoTwiceSendsNothingAndTriesAgainNextTime) {
  // A first successful resolution sets HostName and HostIP, which the failing one below must leave
  // in place.
  names.entries["known.test"] = {0, "known.test", Ip("198.51.100.4")};
  icmp.SetAddress("known.test");
  icmp.Ping();
  names.entries.remove("known.test");
  icmp.SetAddress("nowhere.test");
  service.calls.clear();

  EXPECT_EQ(icmp.Ping(), 0);
  // A failed name gives two Display events, the resolver's 11001 naming the host and then 11018;
  // no EchoRequest fires and nothing is sent.
  EXPECT_EQ(service.calls, (QStringList{"Display Unable to resolve nowhere.test #11001",
                                        "Display Invalid host address #11018"}));
  EXPECT_EQ(icmp.ErrorCode(), 11018);
  // What the last resolution found stays.
  EXPECT_EQ(icmp.HostName(), "known.test");
  EXPECT_EQ(icmp.HostIP(), "198.51.100.4");
  icmp.Ping();
  // The failed name is asked again on the next Ping, so failures are never cached.
  EXPECT_EQ(names.asked, (QStringList{"known.test", "nowhere.test", "nowhere.test"}));
  // Only the first echo, to known.test, was ever sent.
  EXPECT_EQ(service.echoes.size(), 1u);
}

TEST_F(IcmpPing, AnEmptyAddressGoesToTheResolverAsItIs) {
  icmp.SetAddress("");
  EXPECT_EQ(icmp.Ping(), 0);
  // The empty text is handed to the resolver as it is, not refused before it.
  EXPECT_EQ(names.asked, QStringList{""});
  EXPECT_EQ(service.calls.last(), "Display Invalid host address #11018");
}

TEST_F(IcmpPing, ANameThatResolvesToAllOnesStaysResolvedAndIsNeverUsable) {
  // The resolver succeeds but returns AddressNone, the all-ones address.
  names.entries["255.255.255.255"] = {0, "255.255.255.255", AddressNone};
  icmp.SetAddress("255.255.255.255");
  icmp.Ping();
  icmp.Ping();
  // The result is cached after one lookup, yet each Ping rejects it with 11018 and sends nothing.
  EXPECT_EQ(names.asked.size(), 1);
  EXPECT_EQ(service.calls, (QStringList{"Display Invalid host address #11018",
                                        "Display Invalid host address #11018"}));
}

// Sizes the 16-bit request length cannot carry and negative time-outs are refused requests.
TEST_F(IcmpPing, OutOfRangeSizeOrTimeoutIsARefusedRequest) {
  struct Case {
    int32_t size, timeout;
    bool sent;
  };
  // Size 65535 with time-out 0 still goes out; sizes -1 and 65536 and time-out -1 are refused.
  for (const Case c : {Case{-1, 1000, false}, Case{65536, 1000, false}, Case{56, -1, false},
                       Case{65535, 0, true}}) {
    icmp.SetSize(c.size);
    icmp.SetTimeout(c.timeout);
    service.calls.clear();
    const int32_t replies = icmp.Ping();
    EXPECT_EQ(service.calls.contains("IcmpSendEcho"), c.sent) << c.size << " " << c.timeout;
    // Even a refused request fires EchoRequest first.
    EXPECT_EQ(service.calls.first(), "EchoRequest to 192.0.2.1 (192.0.2.1) #0");
    if (c.sent) continue;
    EXPECT_EQ(replies, 0);
    // A refused request ends with EchoReply 0 and ErrorCode 11011, and the reply status stays 0
    // because the service never wrote a reply.
    EXPECT_EQ(service.calls.last(), "EchoReply 0");
    EXPECT_EQ(icmp.ErrorCode(), 11011);
    EXPECT_EQ(icmp.Reply().Status, 0u);
  }
}

TEST_F(IcmpPing, AHandlerExceptionLeavesPingWithTheNewResultsKept) {
  service.answer = [this](const auto& echo, uint8_t* reply) {
    return service.TimeOut(echo, reply);
  };
  // An exception from the reply handler propagates out of Ping.
  icmp.SetOnEchoReply(TICMPReply([](QObject*, int32_t) { throw Exception("handler failed"); }));
  EXPECT_THROW(icmp.Ping(), Exception);
  // Reply and ErrorCode are stored before the event fires, so they survive the throw.
  EXPECT_EQ(icmp.Reply().Status, 11010u);
  EXPECT_EQ(icmp.ErrorCode(), 11010);
  EXPECT_TRUE(icmp.EchoedData().isEmpty());
}

}  // namespace
