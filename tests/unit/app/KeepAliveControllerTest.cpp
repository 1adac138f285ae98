// SPDX-License-Identifier: MIT
// The ping cycle: its lines, the ring, the icon state, the buttons, start and stop, and what
// happens when the ping component fails.
#include "KeepAliveFixture.h"

#include <climits>
#include <utility>

namespace {

// Tests the controller's ping cycle against the fixture's FakePing, FakeIcon and FakeView. It
// checks the lines sent to the display, the ring host that is pinged, the icon state, the Ping and
// Cancel buttons, Start and Stop on the timer, and exceptions from the ping component. FakePing
// calls back into the controller before its own call returns, so one PingCycle is complete when it
// returns and its results can be checked at once. AnsweredLines gives the three lines of a cycle
// whose lookup resolves a host to itself, which the fake does when resolvedAs has no entry for it.
QStringList AnsweredLines(const QString& host) {
  return {"Resolving host '" + host + "'", "Host '" + host + "' is " + host,
          "Sending 56 bytes to " + host + " (" + host + ")"};
}

}  // namespace

TEST_F(KeepAliveTest, OneCycleLeavesItsThreeLinesAndTheEchoOutcomeOnTheIcon) {
  struct Case {
    int32_t replies;
    TQvTrayIconState state;
  };
  // Any non-zero reply count ends on the animated face; zero replies end on the enabled face.
  for (const Case& c : {Case{1, tsAnimated}, Case{0, tsEnabled}}) {
    SCOPED_TRACE(c.replies);
    // The field holds the ring's first host, so the cycle moves on to the second, 1.1.1.2.
    view.host = RingHosts[0];
    ping.replies = c.replies;
    controller.PingCycle();
    EXPECT_EQ(view.lines, AnsweredLines("1.1.1.2"));
    EXPECT_EQ(ping.address, "1.1.1.2");
    // The lookup is over before the echo starts: the buttons say so while it blocks.
    EXPECT_EQ(ping.buttonsAtEcho, std::make_pair(true, false));
    ASSERT_FALSE(icon.states.empty());
    EXPECT_EQ(icon.states.back(), c.state);
    EXPECT_TRUE(view.pingEnabled);
    EXPECT_FALSE(view.cancelEnabled);
  }
}

// "10.1" is not a ring host, so it stays, and the echo and the last line use the address the
// lookup returned.
TEST_F(KeepAliveTest, TheEchoGoesToWhatTheLookupFoundNotToTheHostText) {
  view.host = "10.1";
  ping.resolvedAs["10.1"] = "10.0.0.1";
  controller.PingCycle();
  EXPECT_EQ(ping.pinged, QStringList{"10.0.0.1"});
  EXPECT_EQ(view.lines, (QStringList{"Resolving host '10.1'", "Host '10.1' is 10.0.0.1",
                                     "Sending 56 bytes to 10.0.0.1 (10.0.0.1)"}));
}

// EchoReply is called directly: negatives and both extremes of int32_t count as replies too.
TEST_F(KeepAliveTest, EchoReplyAnimatesForAnyNonZeroCount) {
  struct Case {
    int32_t error;
    TQvTrayIconState state;
  };
  for (const Case& c :
       {Case{0, tsEnabled}, Case{1, tsAnimated}, Case{2, tsAnimated}, Case{-1, tsAnimated},
        Case{INT_MIN, tsAnimated}, Case{INT_MAX, tsAnimated}}) {
    SCOPED_TRACE(c.error);
    controller.EchoReply(c.error);
    EXPECT_EQ(icon.states.back(), c.state);
  }
}

TEST_F(KeepAliveTest, CyclesFromStartVisitTheRingFromItsSecondHostAndWrapAround) {
  for (int cycle = 0; cycle < 8; ++cycle) controller.PingCycle();
  EXPECT_EQ(ping.pinged, (QStringList{"1.1.1.2", "1.1.1.3", "1.1.1.4", "1.1.1.5", "1.1.1.6",
                                      "1.1.1.7", "1.1.1.1", "1.1.1.2"}));
}

TEST_F(KeepAliveTest, AHostOutsideTheRingStaysAndIsLookedUpEveryCycle) {
  // Each text differs from a ring host by spaces, range, a leading zero or case, or is empty, so
  // it is neither advanced nor replaced.
  for (const QString host :
       {"1.1.1.1 ", " 1.1.1.3", "1.1.1.8", "1.1.1.01", "ONE.one.one.one", ""}) {
    SCOPED_TRACE(host.toStdString());
    view.host = host;
    // The fake is shared by every case, so its record of lookups is cleared first.
    ping.lookups.clear();
    controller.PingCycle();
    controller.PingCycle();
    EXPECT_EQ(view.host, host);
    EXPECT_EQ(ping.lookups, (QStringList{host, host}));
  }
}

TEST_F(KeepAliveTest, AFailedLookupWritesUnknownHostSendsNothingAndKeepsTheIcon) {
  controller.PingCycle();
  ping.lookup = FakePing::Fails;
  controller.PingCycle();
  EXPECT_EQ(view.lines, (QStringList{"Resolving host '1.1.1.3'", "Unknown Host '1.1.1.3'"}));
  EXPECT_EQ(ping.pinged, QStringList{"1.1.1.2"});
  EXPECT_EQ(icon.states, std::vector{tsAnimated});
  EXPECT_TRUE(view.pingEnabled);
  EXPECT_FALSE(view.cancelEnabled);
}

TEST_F(KeepAliveTest, APendingLookupSwapsTheButtonsUntilItsCancelReportsUnknownHost) {
  view.host = "example.invalid";
  ping.lookup = FakePing::Pends;
  controller.PingCycle();
  EXPECT_FALSE(view.pingEnabled);
  EXPECT_TRUE(view.cancelEnabled);
  // The fake's cancel reports error 10004 through DnsLookupDone, which the controller shows as
  // Unknown Host and which restores the buttons.
  controller.CancelLookup();
  EXPECT_EQ(view.lines,
            (QStringList{"Resolving host 'example.invalid'", "Unknown Host 'example.invalid'"}));
  EXPECT_TRUE(view.pingEnabled);
  EXPECT_FALSE(view.cancelEnabled);
  EXPECT_TRUE(ping.pinged.isEmpty());
  EXPECT_TRUE(icon.states.empty());
}

TEST_F(KeepAliveTest, CancelLookupWithNonePendingAddsNoLineAndLeavesTheButtons) {
  // After a resolved cycle nothing is pending, so the fake counts the cancel but never calls
  // DnsLookupDone.
  controller.PingCycle();
  controller.CancelLookup();
  EXPECT_EQ(ping.cancels, 1);
  EXPECT_EQ(view.lines, AnsweredLines("1.1.1.2"));
  EXPECT_TRUE(view.pingEnabled);
  EXPECT_FALSE(view.cancelEnabled);
}

TEST_F(KeepAliveTest, AnEchoThatCannotBeSentShowsTheComponentsTextAndKeepsTheIcon) {
  controller.Start();
  // Ping then only displays this text and returns 0; the icon keeps the one enabled state that
  // Start set.
  ping.sendFailure = "Network is unreachable";
  controller.PingCycle();
  EXPECT_EQ(view.lines, (QStringList{"Resolving host '1.1.1.2'", "Host '1.1.1.2' is 1.1.1.2",
                                     "Network is unreachable"}));
  EXPECT_EQ(icon.states, std::vector{tsEnabled});
}

// Start at 0 with a 10000 period. A second Start at 9999 does not restart the wait, so the first
// tick still comes at 10000 and the second at 20000. Each Start sets the enabled face, and each
// answered cycle sets the animated one.
TEST_F(KeepAliveTest, StartWaitsOneFullPeriodAndStartingAgainNeitherRestartsNorAddsATick) {
  controller.Start();
  clock.Advance(9999);
  EXPECT_TRUE(ping.pinged.isEmpty());
  controller.Start();
  clock.Advance(1);
  EXPECT_EQ(ping.pinged, QStringList{"1.1.1.2"});
  clock.Advance(10000);
  EXPECT_EQ(ping.pinged.size(), 2);
  EXPECT_EQ(clock.Timers().size(), 1u);
  EXPECT_EQ(PlatformTimer().Starts(), 1);
  EXPECT_EQ(icon.states, (std::vector{tsEnabled, tsEnabled, tsAnimated, tsAnimated}));
}

TEST_F(KeepAliveTest, StopWhileIdleOnlySetsTheGrayFaceAgain) {
  controller.Stop();
  EXPECT_EQ(icon.states, std::vector{tsDisabled});
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(view.lines, QStringList{""});
  EXPECT_TRUE(ping.lookups.isEmpty());
  EXPECT_EQ(ping.cancels, 0);
}

// The tick at 10000 begins a lookup that never ends. Stop halts the ticks but cancels nothing, so
// Cancel stays enabled.
TEST_F(KeepAliveTest, StopEndsTheTicksButLeavesAPendingLookupPending) {
  view.host = "example.invalid";
  ping.lookup = FakePing::Pends;
  controller.Start();
  clock.Advance(10000);
  controller.Stop();
  clock.Advance(60000);
  EXPECT_EQ(ping.lookups.size(), 1);
  EXPECT_TRUE(ping.pending);
  EXPECT_EQ(ping.cancels, 0);
  EXPECT_TRUE(view.cancelEnabled);
  EXPECT_EQ(icon.states, (std::vector{tsEnabled, tsDisabled}));
}

TEST_F(KeepAliveTest, ALookupThatCannotStartIsReportedAndTheNextTickRunsAFreshCycle) {
  // The fake throws this only once, then clears it, so the tick at 20000 runs a whole cycle on
  // 1.1.1.3.
  ping.lookupException = "1.1.1.2: can't start DNS lookup, error #11002";
  controller.Start();
  clock.Advance(10000);
  // The exception from the tick goes to the error report. The cycle stops after its first line,
  // with the buttons still swapped.
  EXPECT_EQ(report.shown, QStringList{"1.1.1.2: can't start DNS lookup, error #11002"});
  EXPECT_EQ(view.lines, QStringList{"Resolving host '1.1.1.2'"});
  EXPECT_FALSE(view.pingEnabled);
  EXPECT_TRUE(view.cancelEnabled);
  clock.Advance(10000);
  EXPECT_EQ(view.lines, AnsweredLines("1.1.1.3"));
  EXPECT_TRUE(view.pingEnabled);
  EXPECT_FALSE(view.cancelEnabled);
}

TEST_F(KeepAliveTest, ARefusedCancelReachesTheCallerAndChangesNothing) {
  view.host = "example.invalid";
  ping.lookup = FakePing::Pends;
  controller.PingCycle();
  // This is thrown by every cancel, so the controller passes it to the caller and leaves the lines
  // and buttons as they were.
  ping.cancelException = "WSACancelAsyncRequest failed, error #10022";
  EXPECT_EQ(ExceptionMessageOf([&] { controller.CancelLookup(); }),
            "WSACancelAsyncRequest failed, error #10022");
  EXPECT_EQ(view.lines, QStringList{"Resolving host 'example.invalid'"});
  EXPECT_FALSE(view.pingEnabled);
  EXPECT_TRUE(view.cancelEnabled);
}
