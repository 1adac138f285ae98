// SPDX-License-Identifier: MIT
// One keep-alive cycle with the real ping component, inside a private network whose lo holds the
// ring hosts: the display lines of the cycle, and the icon state for an answered and an ignored
// echo.
#include "app/HostRing.h"
#include "app/KeepAliveAdapters.h"
#include "app/KeepAliveController.h"
#include "fakes/FakeKeepAliveView.h"
#include "fakes/QtPrinters.h"
#include "ping/Ping.h"
#include "support/NetNamespace.h"

#include <gtest/gtest.h>

namespace {

class RecordingIcon final : public KeepAliveIcon {
 public:
  void SetState(TQvTrayIconState State) override { state = State; }
  TQvTrayIconState state = tsDisabled;
};

// The cycle is run by hand here, not by ticks.
class StillTimer final : public KeepAliveTimer {
 public:
  void SetEnabled(bool) override {}
  void SetInterval(uint32_t) override {}
};

struct CycleCase {
  const char* name;
  bool echoIgnored;
  TQvTrayIconState state;
};

class KeepAliveCycle : public testing::TestWithParam<CycleCase> {};

TEST_P(KeepAliveCycle, WritesTheThreeLinesAndShowsTheOutcomeOnTheIcon) {
  netns::Options network{.ignoreEcho = GetParam().echoIgnored};
  for (const char* host : RingHosts) network.loopbackAddresses.push_back(host);
  WV_IN_PRIVATE_NETWORK(network);

  TPing ping(nullptr);
  // As the main window sets it up.
  ping.SetSize(56);
  ping.SetTimeout(1000);
  ping.SetTTL(64);
  FakeView view;
  PingComponentAdapter pingSeen(ping);
  RecordingIcon icon;
  StillTimer timer;
  TKeepAliveController controller(view, pingSeen, icon, timer);
  ping.SetOnDnsLookupDone(
      TDnsLookupDone([&](QObject*, uint16_t error) { controller.DnsLookupDone(error); }));
  ping.SetOnEchoRequest(TNotifyEvent([&](QObject*) { controller.EchoRequest(); }));
  ping.SetOnEchoReply(TICMPReply([&](QObject*, int32_t error) { controller.EchoReply(error); }));
  ping.SetOnDisplay(TICMPDisplay([&](QObject*, const QString& msg) { controller.Display(msg); }));

  // Not started, so the icon shows tsDisabled until the echo's outcome sets it.
  controller.PingCycle();  // what the timer's tick runs

  const QString host = RingHosts[1];
  EXPECT_EQ(view.lines,
            (QStringList{"Resolving host '" + host + "'", "Host '" + host + "' is " + host,
                         "Sending 56 bytes to " + host + " (" + host + ")"}));
  EXPECT_EQ(icon.state, GetParam().state);
  EXPECT_TRUE(view.pingEnabled);
  EXPECT_FALSE(view.cancelEnabled);
}

INSTANTIATE_TEST_SUITE_P(Echo, KeepAliveCycle,
                         testing::Values(CycleCase{"Answered", false, tsAnimated},
                                         CycleCase{"Ignored", true, tsEnabled}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
