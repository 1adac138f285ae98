// SPDX-License-Identifier: MIT
// TPing over fake message windows and lookups: the lookup's state table, its texts, the events'
// senders, and a destruction that leaves nothing behind.
#include "fakes/FakeHostLookups.h"
#include "fakes/FakeIcmpEchoService.h"
#include "fakes/FakeMessageWindows.h"
#include "fakes/QtPrinters.h"
#include "ping/Ping.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <optional>

namespace {

// The message id the component must give the lookup service for posting its completion back.
constexpr uint32_t LookupMessage = WM_USER + 2;

// Holds TPing in std::optional so a test can destroy it with reset() and check what destruction
// does.
class PingLookup : public testing::Test {
 protected:
  PingLookup() {
    // Records each completion as "error result" and checks that the sender is the component
    // itself.
    ping->SetOnDnsLookupDone(TDnsLookupDone([this](QObject* sender, uint16_t error) {
      EXPECT_EQ(sender, component);
      done.append(QString::number(error) + " " + component->DnsResult());
    }));
  }

  // Starts a lookup and returns the id the fake service gave it; fit only for names, since dotted
  // text never reaches the service.
  HostLookups::LookupId StartNameLookup(const QString& name) {
    ping->DnsLookup(name);
    return lookups.Last().id;
  }

  FakeIcmpEchoService service;
  FakeMessageWindows windows;
  FakeHostLookups lookups;
  // Built in place with a null parent; declared after the fakes, so it is destroyed before them.
  std::optional<TPing> ping{std::in_place, nullptr};
  TPing* const component = &*ping;  // still reachable from handlers while it is destroyed
  QStringList done;                 // each OnDnsLookupDone as "error DnsResult"
};

TEST(Ping, StartsWithTheClientsDefaultsAndAWindowOfItsOwn) {
  FakeIcmpEchoService service;
  FakeMessageWindows windows;
  TPing first(nullptr), second(nullptr);
  EXPECT_EQ(first.Address(), "");
  EXPECT_EQ(first.Size(), 56);
  EXPECT_EQ(first.Timeout(), 4000);
  EXPECT_EQ(first.TTL(), 64);
  // Each TPing creates a message window of its own, with a distinct handle.
  EXPECT_NE(first.Handle(), nullptr);
  EXPECT_NE(first.Handle(), second.Handle());
  EXPECT_EQ(windows.WindowsAlive(), 2);
  EXPECT_EQ(service.calls.count("StartSockets"), 2);  // each client its own
}

TEST(Ping, AClientThatCannotBeSetUpEndsTheConstruction) {
  FakeIcmpEchoService service;
  FakeMessageWindows windows;
  service.failCreateFile = true;
  try {
    TPing ping(nullptr);
    FAIL() << "no exception";
  } catch (const TICMPException& error) {
    EXPECT_EQ(error.Message(), "Unable to get ping handle");
  }
  // When the client's set-up throws, no window survives, and the client's teardown ends with
  // CleanupSockets.
  EXPECT_EQ(windows.WindowsAlive(), 0);
  EXPECT_EQ(service.calls.last(), "CleanupSockets");
}

TEST_F(PingLookup, ADottedAddressCompletesInsideTheCallInItsFullForm) {
  for (const auto& [text, full] : std::initializer_list<std::pair<const char*, const char*>>{
           {"10.1.2.3", "10.1.2.3"}, {"10.1", "10.0.0.1"}}) {
    done.clear();
    ping->DnsLookup(text);
    EXPECT_EQ(done, QStringList{QString("0 ") + full}) << text;
  }
  EXPECT_TRUE(lookups.lookups.empty());
}

TEST_F(PingLookup, ANameCompletesLaterFromItsMessage) {
  const auto id = StartNameLookup("gateway.test");
  EXPECT_EQ(lookups.Last().name, "gateway.test");
  // The lookup is aimed at the component's own window with LookupMessage, so its completion
  // returns through that window.
  EXPECT_EQ(lookups.Last().window, ping->Handle());
  EXPECT_EQ(lookups.Last().message, LookupMessage);
  EXPECT_TRUE(done.isEmpty());
  // Completing in the fake only posts a message; the event fires once posted messages are
  // delivered.
  lookups.Complete(id, 0, inet_addr("198.51.100.7"));
  EXPECT_TRUE(done.isEmpty());
  windows.DeliverPosted();
  EXPECT_EQ(done, QStringList{"0 198.51.100.7"});
  // After completion the component is idle, so a cancel fires no event and makes no service call.
  ping->CancelDnsLookup();  // idle again: nothing to cancel
  EXPECT_EQ(done.size(), 1);
  EXPECT_TRUE(lookups.cancels.empty());
}

TEST_F(PingLookup, ANameThatDoesNotResolveReportsTheErrorWithAnEmptyResult) {
  // The dotted lookup first sets a result, so the failure's empty result shows DnsResult is
  // cleared.
  ping->DnsLookup("10.0.0.9");
  lookups.Complete(StartNameLookup("nowhere.test"), 11001);
  windows.DeliverPosted();
  EXPECT_EQ(done, (QStringList{"0 10.0.0.9", "11001 "}));
}

// Starting the second lookup cancelled the first; only the second's message produces an event.
TEST_F(PingLookup, ANewLookupDropsThePendingOneWithoutAnEvent) {
  const auto first = StartNameLookup("first.test");
  const auto second = StartNameLookup("second.test");
  lookups.Complete(first, 0, inet_addr("198.51.100.1"));
  lookups.Complete(second, 0, inet_addr("198.51.100.2"));
  windows.DeliverPosted();
  EXPECT_EQ(done, QStringList{"0 198.51.100.2"});
  EXPECT_EQ(lookups.cancels, std::vector{first});

  const auto third = StartNameLookup("third.test");
  // A dotted lookup also cancels the pending name lookup before completing in place.
  ping->DnsLookup("10.0.0.3");
  EXPECT_EQ(done, (QStringList{"0 198.51.100.2", "0 10.0.0.3"}));
  EXPECT_EQ(lookups.cancels.back(), third);
}

TEST_F(PingLookup, TheMessageOfALookupThatWouldNotCancelIsIgnoredOnceAnotherStarted) {
  // The fake refuses every cancel with 10037, so the first lookup stays alive in the service after
  // the second starts.
  lookups.cancelError = 10037;
  const auto first = StartNameLookup("first.test");
  const auto second = StartNameLookup("second.test");
  lookups.Complete(first, 0, inet_addr("198.51.100.1"));
  // The first lookup's message arrives but is dropped because its id is no longer the pending one.
  windows.DeliverPosted();
  EXPECT_TRUE(done.isEmpty());
  lookups.Complete(second, 0, inet_addr("198.51.100.2"));
  windows.DeliverPosted();
  EXPECT_EQ(done, QStringList{"0 198.51.100.2"});
}

TEST_F(PingLookup, ALookupThatCannotStartThrowsAndLeavesItIdle) {
  const auto pending = StartNameLookup("first.test");
  // Every later start fails with 10055.
  lookups.startError = 10055;
  try {
    ping->DnsLookup("second.test");
    FAIL() << "no exception";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "second.test: can't start DNS lookup, error #10055");
  }
  // The pending lookup is cancelled before the new start is tried; after the failure the component
  // is idle, its result empty, and a cancel fires nothing.
  EXPECT_EQ(lookups.cancels, std::vector{pending});
  EXPECT_EQ(ping->DnsResult(), "");
  ping->CancelDnsLookup();
  EXPECT_TRUE(done.isEmpty());
}

TEST_F(PingLookup, CancellingReportsInterruptedOnceAndTheLookupNeverReports) {
  ping->DnsLookup("10.0.0.9");
  const auto id = StartNameLookup("slow.test");
  ping->CancelDnsLookup();
  // Cancelling fires OnDnsLookupDone once, inside the call, with 10004 and an empty result.
  EXPECT_EQ(done, (QStringList{"0 10.0.0.9", "10004 "}));
  lookups.Complete(id, 0, inet_addr("198.51.100.1"));
  windows.DeliverPosted();
  ping->CancelDnsLookup();
  // The cancelled lookup's late message and a second cancel add no events.
  EXPECT_EQ(done.size(), 2);
}

TEST_F(PingLookup, ARefusedCancelThrowsAndTheLookupStaysPending) {
  const auto id = StartNameLookup("slow.test");
  // The cancel fails with the service's code and the lookup stays pending, so its message still
  // completes it normally.
  lookups.cancelError = 10037;
  try {
    ping->CancelDnsLookup();
    FAIL() << "no exception";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "WSACancelAsyncRequest failed, error #10037");
  }
  lookups.Complete(id, 0, inet_addr("198.51.100.1"));
  windows.DeliverPosted();
  EXPECT_EQ(done, QStringList{"0 198.51.100.1"});
}

TEST_F(PingLookup, DestructionCancelsThePendingLookupWithAnEventThenReleasesAll) {
  StartNameLookup("slow.test");
  service.calls.clear();
  // The destructor cancels the pending lookup with the same event a cancel fires, then releases
  // the window and the client in reverse set-up order.
  ping.reset();
  EXPECT_EQ(done, QStringList{"10004 "});
  EXPECT_TRUE(lookups.Last().cancelled);
  EXPECT_EQ(windows.WindowsAlive(), 0);
  EXPECT_EQ(service.calls, (QStringList{"IcmpCloseHandle", "FreeModule", "CleanupSockets"}));
}

TEST_F(PingLookup, DestructionWithARefusedCancelDropsTheWaitingMessageAndThrowsNothing) {
  const auto id = StartNameLookup("slow.test");
  // The completion message is already queued before destruction begins.
  lookups.Complete(id, 0, inet_addr("198.51.100.1"));
  lookups.cancelError = 10037;
  ping.reset();
  // With the cancel refused, destruction discards the queued message itself, fires nothing and
  // throws nothing.
  EXPECT_EQ(windows.PendingCount(), 0);
  EXPECT_EQ(windows.WindowsAlive(), 0);
  EXPECT_TRUE(done.isEmpty());
}

TEST_F(PingLookup, ALookupStartedFromTheLastEventDoesNotOutliveTheComponent) {
  ping->SetOnDnsLookupDone(
      TDnsLookupDone([this](QObject*, uint16_t) { component->DnsLookup("again.test"); }));
  StartNameLookup("slow.test");
  ping.reset();
  // The lookup started inside the destructor is cancelled as well.
  ASSERT_EQ(lookups.lookups.size(), 2u);
  EXPECT_EQ(lookups.Last().name, "again.test");
  EXPECT_TRUE(lookups.Last().cancelled);
}

TEST(Ping, WithoutAWindowDottedAddressesResolveAndNamesRefuseToStart) {
  FakeIcmpEchoService service;
  FakeMessageWindows windows;
  // Window creation fails, so Handle is null.
  windows.failCreate = true;
  TPing ping(nullptr);
  EXPECT_EQ(ping.Handle(), nullptr);
  ping.DnsLookup("10.0.0.1");
  // Dotted text needs no window and still completes.
  EXPECT_EQ(ping.DnsResult(), "10.0.0.1");
  // The real lookup service: it refuses before any thread would start.
  try {
    ping.DnsLookup("gateway.test");
    FAIL() << "no exception";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "gateway.test: can't start DNS lookup, error #10022");
  }
}

TEST(Ping, PassesSettingsAndClientEventsThroughWithTheClientAsSender) {
  FakeIcmpEchoService service;
  FakeMessageWindows windows;
  TPing ping(nullptr);
  ping.SetAddress("192.0.2.5");
  ping.SetSize(20);
  ping.SetTimeout(1000);
  ping.SetTTL(32);
  QObject* requestSender = nullptr;
  QObject* replySender = nullptr;
  ping.SetOnEchoRequest(TNotifyEvent([&](QObject* sender) { requestSender = sender; }));
  ping.SetOnEchoReply(TICMPReply([&](QObject* sender, int32_t) { replySender = sender; }));
  EXPECT_EQ(ping.Ping(), 1);
  // The sender of both events is the inner TICMP, not the TPing; qobject_cast checks the type.
  ASSERT_NE(qobject_cast<TICMP*>(requestSender), nullptr);
  EXPECT_EQ(replySender, requestSender);
  const auto& echo = service.echoes.back();
  // Settings pass through to the client: size 20 cuts the payload text to 20 bytes.
  EXPECT_EQ(echo.data, "Pinging from Marlin ");
  EXPECT_EQ(echo.timeout, 1000u);
  EXPECT_EQ(echo.options.TTL, 32);
  EXPECT_EQ(ping.HostIP(), "192.0.2.5");
  // HostIP and Reply are read through from the client.
  EXPECT_EQ(ping.Reply().DataSize, 20);
}

}  // namespace
