// SPDX-License-Identifier: MIT
// The interval timer on the fake clock: when ticks come after Enabled and Interval change.
#include "app/IntervalTimer.h"
#include "fakes/FakeErrorReport.h"
#include "fakes/FakeTimerSystem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the real TTimer on FakeTimerSystem with scripts of steps and compares the clock readings at
// which its handler ran. TicksOf gives each script a fresh clock at 0 and a fresh timer, applies
// the steps in order, and records TickCount at every tick. A second test throws from the handler:
// each tick must still reach the handler with the timer as sender, send its message to the error
// report, and leave the timer enabled.
struct Step {
  enum Kind { Advance, Enable, Disable, SetInterval } kind;
  uint32_t milliseconds = 0;
};
Step AdvanceBy(uint32_t ms) {
  return {Step::Advance, ms};
}
Step IntervalOf(uint32_t ms) {
  return {Step::SetInterval, ms};
}
// Enable and Disable carry no milliseconds; only Advance and SetInterval use them.
const Step Enable{Step::Enable};
const Step Disable{Step::Disable};

struct Script {
  const char* name;
  std::vector<Step> steps;
  std::vector<uint32_t> ticks;  // clock readings at each tick, from 0
};

std::vector<uint32_t> TicksOf(const Script& script) {
  FakeTimerSystem clock;
  clock.SetNow(0);
  TTimer timer(nullptr);
  std::vector<uint32_t> ticks;
  // The handler reads the clock at the moment it runs, which gives the reading at which each tick
  // fired.
  timer.SetOnTimer(TNotifyEvent([&](QObject*) { ticks.push_back(clock.TickCount()); }));
  for (const Step& step : script.steps) {
    switch (step.kind) {
      case Step::Advance:
        clock.Advance(step.milliseconds);
        break;
      case Step::Enable:
        timer.SetEnabled(true);
        break;
      case Step::Disable:
        timer.SetEnabled(false);
        break;
      case Step::SetInterval:
        timer.SetInterval(step.milliseconds);
        break;
    }
  }
  return ticks;
}

}  // namespace

// Example "a new interval restarts the wait": enabled at 0 with 5000, then at 3000 the interval
// becomes 8000, so ticks come at 11000 and 19000. In the last script an interval of 0 holds the
// enabled timer; setting 100 at 5000 gives ticks at 5100 and 5200 before the clock stops at 5250.
TEST(IntervalTimer, TicksFollowEnabledAndInterval) {
  const Script scripts[] = {
      {"created disabled", {AdvanceBy(5000)}, {}},
      {"enabling waits one full period",
       {IntervalOf(5000), Enable, AdvanceBy(12000)},
       {5000, 10000}},
      {"enabling an enabled timer changes nothing",
       {IntervalOf(5000), Enable, AdvanceBy(3000), Enable, AdvanceBy(4000)},
       {5000}},
      {"a new interval restarts the wait of a running timer",
       {IntervalOf(5000), Enable, AdvanceBy(3000), IntervalOf(8000), AdvanceBy(16000)},
       {11000, 19000}},
      {"the same interval changes nothing",
       {IntervalOf(5000), Enable, AdvanceBy(3000), IntervalOf(5000), AdvanceBy(4000)},
       {5000}},
      {"an interval never starts a disabled timer",
       {IntervalOf(5000), AdvanceBy(1000), IntervalOf(7000), AdvanceBy(20000)},
       {}},
      {"disabling stops it; enabling again waits a full period",
       {IntervalOf(5000), Enable, AdvanceBy(6000), Disable, AdvanceBy(1000), Enable,
        AdvanceBy(5000)},
       {5000, 12000}},
      {"interval 0 holds an enabled timer until it gets a period",
       {Enable, IntervalOf(0), AdvanceBy(5000), IntervalOf(100), AdvanceBy(250)},
       {5100, 5200}},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    EXPECT_EQ(TicksOf(script), script.ticks);
  }
}

// Two ticks within 200 ms at a 100 ms interval, and each throw reaches the error report rather
// than stopping the timer.
TEST(IntervalTimer, EachTickReachesTheHandlerThroughTheErrorReport) {
  FakeTimerSystem clock;
  FakeErrorReport report;
  TTimer timer(nullptr);
  std::vector<QObject*> senders;
  timer.SetOnTimer(TNotifyEvent([&](QObject* sender) {
    senders.push_back(sender);
    throw Exception("tick failed");
  }));
  timer.SetInterval(100);
  timer.SetEnabled(true);
  clock.Advance(200);
  EXPECT_EQ(senders, (std::vector<QObject*>{&timer, &timer}));
  EXPECT_EQ(report.shown, (QStringList{"tick failed", "tick failed"}));
  EXPECT_TRUE(timer.Enabled());
}
