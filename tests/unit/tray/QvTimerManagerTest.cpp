// SPDX-License-Identifier: MIT
// The timer manager on the fake clock: its period, its re-stamping refreshes, its passes.
#include "core/Exceptions.h"
#include "fakes/FakeTimerSystem.h"
#include "tray/QvTimerManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Fixture whose manager is enabled on a clock set to 0; items added through Add log their fire
// times, and AdvanceTo moves the fake clock to an absolute tick.
class TimerManagerTest : public testing::Test {
 protected:
  TimerManagerTest() {
    clock.SetNow(0);
    manager->SetEnabled(true);
  }

  // Adds an item that records the clock at each of its time-outs in fires[index].
  TQvTimerItem* Add(bool enabled, TQvTimerInterval interval, std::function<void()> also = {}) {
    // The slot index is fixed before emplace_back and captured by value, so the handler finds its
    // own list even after fires reallocates.
    const size_t index = fires.size();
    fires.emplace_back();
    return manager->AddTimer(enabled, interval, TNotifyEvent([this, index, also](QObject*) {
                               fires[index].push_back(clock.TickCount());
                               if (also) also();
                             }));
  }

  // Unsigned subtraction gives the distance even when the target lies past the counter's wrap, as
  // long as it is ahead of now.
  void AdvanceTo(uint32_t time) { clock.Advance(time - clock.TickCount()); }

  // The first timer the fake clock holds; only tests that keep the fixture's own manager use it.
  FakeTimerSystem::Timer& PlatformTimer() { return *clock.Timers().at(0); }

  FakeTimerSystem clock;
  std::unique_ptr<TQvTimerManager> manager = std::make_unique<TQvTimerManager>(nullptr);
  std::vector<std::vector<uint32_t>> fires;
};

using Fires = std::vector<std::vector<uint32_t>>;

// The period is the smallest enabled interval capped at 150, a zero or negative interval gives 1,
// and nothing enabled stops the timer; e.g. {1000, 400, 55} gives 55.
TEST_F(TimerManagerTest, PeriodIsTheShortestEnabledIntervalButNeverOver150) {
  struct Case {
    std::vector<TQvTimerInterval> enabled;
    int period;  // 0: the platform timer is stopped
  } cases[] = {
      {{}, 0},        {{70}, 70},      {{400}, 150},          {{100000}, 150},
      {{150}, 150},   {{100, 70}, 70}, {{1000, 400, 55}, 55}, {{0}, 1},
      {{-5, 400}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.enabled));
    // A manager of its own per case; its platform timer is the newest on the clock, hence back()
    // below.
    TQvTimerManager own(nullptr);
    own.SetEnabled(true);
    own.AddTimer(false, 70, TNotifyEvent([](QObject*) {}));  // a disabled item never counts
    for (TQvTimerInterval interval : c.enabled)
      own.AddTimer(true, interval, TNotifyEvent([](QObject*) {}));
    FakeTimerSystem::Timer& timer = *clock.Timers().back();
    EXPECT_EQ(timer.IsRunning(), c.period != 0);
    if (c.period != 0) {
      EXPECT_EQ(timer.Period(), c.period);
    }
  }
}

TEST_F(TimerManagerTest, SwitchingTheLastItemOffStopsThePlatformTimer) {
  TQvTimerItem* item = Add(true, 70);
  EXPECT_TRUE(PlatformTimer().IsRunning());
  item->SetEnabled(false);
  EXPECT_FALSE(PlatformTimer().IsRunning());
}

// Items armed at 0 unless an action arms them later; each action runs at its time.
struct Action {
  // at is an absolute tick; run receives the item list so it can switch, retune or add items.
  uint32_t at;
  std::function<void(std::vector<TQvTimerItem*>&)> run;
};

struct Scenario {
  const char* name;
  std::vector<std::pair<bool, TQvTimerInterval>> items;  // enabled at 0, interval
  std::vector<Action> actions;
  // until is the tick reached after the last action; fires holds each item's expected fire ticks,
  // in the order the items were added.
  uint32_t until;
  Fires fires;
};

// Traces: 400 ms alone ticks at 150, 300, 450, so it fires at 450. Beside 70 ms it fires at 420,
// the first multiple of 70 at or past 400. Switching the 70 ms item off at 300 re-stamps the 400
// ms item and restarts the timer at 150 ms: ticks at 450, 600, 750, so 700 is passed at 750.
// Retuning the disabled item at 100 changes nothing; enabling it at 500 stamps it then, giving 570
// and 640.
TEST_F(TimerManagerTest, ItemsFireAtTheFirstTickAfterTheirWholeInterval) {
  const auto enable = [](size_t i, bool on = true) {
    return [i, on](std::vector<TQvTimerItem*>& items) { items[i]->SetEnabled(on); };
  };
  const Scenario scenarios[] = {
      {"a 400 ms item alone ticks every 150 ms", {{true, 400}}, {}, 1400, {{450, 900, 1350}}},
      {"beside a 70 ms item it fires at 420",
       {{true, 400}, {true, 70}},
       {},
       840,
       {{420, 840}, {70, 140, 210, 280, 350, 420, 490, 560, 630, 700, 770, 840}}},
      {"a 70 ms item enabled at 300 re-stamps the waiting item",
       {{true, 400}, {false, 70}},
       {{300, enable(1)}},
       720,
       {{720}, {370, 440, 510, 580, 650, 720}}},
      {"a 100 ms item beside a 70 ms one fires every 140 ms",
       {{true, 100}, {true, 70}},
       {},
       420,
       {{140, 280, 420}, {70, 140, 210, 280, 350, 420}}},
      {"switching the 70 ms item off at 300 restarts the wait",
       {{true, 400}, {true, 70}},
       {{300, enable(1, false)}},
       1000,
       {{750}, {70, 140, 210, 280}}},
      {"an item added enabled at 200 counts from then, and re-stamps the others",
       {{true, 400}},
       {{200,
         [](std::vector<TQvTimerItem*>& items) {
           // Added through the item's own manager with a handler that logs nothing, so fires keeps
           // a single list.
           items.push_back(
               items[0]->TimerManager.AddTimer(true, 400, TNotifyEvent([](QObject*) {})));
         }}},
       700,
       {{650}}},
      {"writing the current Enabled or Interval restarts nothing",
       {{true, 400}},
       {{300,
         [](std::vector<TQvTimerItem*>& items) {
           // Writing the values the item already has: a restart here would move the fire from 450
           // to 750.
           items[0]->SetEnabled(true);
           items[0]->SetInterval(400);
         }}},
       450,
       {{450}}},
      {"retuning a disabled item waits for its enabling",
       {{true, 400}, {false, 400}},
       {{100, [](std::vector<TQvTimerItem*>& items) { items[1]->SetInterval(70); }},
        {500, enable(1)}},
       640,
       {{450}, {570, 640}}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // Each scenario starts again from tick 0 with a new manager, so earlier scenarios' items
    // cannot fire.
    clock.SetNow(0);
    manager = std::make_unique<TQvTimerManager>(nullptr);
    manager->SetEnabled(true);
    fires.clear();
    std::vector<TQvTimerItem*> items;
    // Items enabled here are stamped at tick 0.
    for (const auto& [enabled, interval] : s.items) items.push_back(Add(enabled, interval));
    for (const Action& action : s.actions) {
      AdvanceTo(action.at);
      action.run(items);
    }
    AdvanceTo(s.until);
    EXPECT_EQ(fires, s.fires);
  }
}

// The 70 ms item fires at 70 and switches itself off, which re-stamps the 400 ms item at 70 and
// sets the 150 ms period: ticks at 220, 370, 520, so it fires at 520 (past 470), then again at 970
// (past 920).
TEST_F(TimerManagerTest, AHandlerThatSwitchesItsOwnItemOffReStampsTheOthers) {
  TQvTimerItem* once = nullptr;
  Add(true, 400);
  once = Add(true, 70, [&] { once->SetEnabled(false); });
  AdvanceTo(1000);
  EXPECT_EQ(fires, (Fires{{520, 970}, {70}}));
}

// While the manager is off, switching items on or off leaves the platform timer as it is; enabling
// the manager refreshes it.
TEST_F(TimerManagerTest, WhileTheManagerIsDisabledNothingStartsOrStops) {
  manager->SetEnabled(false);
  TQvTimerItem* item = Add(false, 70);
  item->SetEnabled(true);
  AdvanceTo(500);
  EXPECT_FALSE(PlatformTimer().IsRunning());
  EXPECT_TRUE(fires[0].empty());

  manager->SetEnabled(true);  // the refresh starts it now
  TQvTimerItem* waiting = Add(true, 400);
  manager->SetEnabled(false);
  waiting->SetEnabled(false);  // leaves the running timer and its 70 ms period alone
  item->SetEnabled(false);
  EXPECT_TRUE(PlatformTimer().IsRunning());
  EXPECT_EQ(PlatformTimer().Period(), 70);
}

// 0x7FFFFF00 crosses the sign flip of a 32-bit count, and 0xFFFFFF00 wraps through zero; start +
// 450 wraps the same way.
TEST_F(TimerManagerTest, ItemsKeepFiringAcrossTheCountersSignFlipAndWrap) {
  for (uint32_t start : {0x7FFFFF00u, 0xFFFFFF00u}) {
    SCOPED_TRACE(start);
    clock.SetNow(start);
    manager = std::make_unique<TQvTimerManager>(nullptr);
    manager->SetEnabled(true);
    fires.clear();
    Add(true, 400);
    clock.Advance(1400);
    EXPECT_EQ(fires, (Fires{{start + 450, start + 900, start + 1350}}));
  }
}

// At 140 both items are due; the 100 ms one comes first and throws, and the exception leaves
// through Advance, so the 70 ms item is skipped. The thrower had not been re-stamped at 140, so at
// 210 it is still due and fires beside the 70 ms item.
TEST_F(TimerManagerTest, AFailingHandlerEndsThePassAndStaysDue) {
  bool fail = true;
  Add(true, 100, [&] {
    // std::exchange makes only the first call throw.
    if (std::exchange(fail, false)) throw Exception("handler failed");
  });
  Add(true, 70);
  clock.Advance(70);
  EXPECT_THROW(clock.Advance(70), Exception);
  EXPECT_EQ(fires, (Fires{{140}, {70}}));  // the second item, due too, was not visited
  clock.Advance(70);
  EXPECT_EQ(fires, (Fires{{140, 210}, {70, 210}}));  // the first was not re-stamped at 140
}

// On the first pass at 5070 the handler switches the manager off and adds an unstamped item; that
// item is only visited from the next pass, at 5140.
TEST_F(TimerManagerTest, APassVisitsOnlyTheItemsCountedAtItsStart) {
  clock.SetNow(5000);
  // With the manager off, the new item is not stamped and would be due at once if visited.
  Add(true, 70, [&] {
    // Only the first call adds an item.
    if (manager->TimerCount() > 1) return;
    manager->SetEnabled(false);
    Add(true, 70);
  });
  clock.Advance(70);
  EXPECT_EQ(fires, (Fires{{5070}, {}}));
  clock.Advance(70);
  EXPECT_EQ(fires, (Fires{{5070, 5140}, {5140}}));
}

// The handler deletes the next item and itself during one pass; neither deleted item is visited,
// and the 500 ms item is not due yet.
TEST_F(TimerManagerTest, DeletedItemsAreNeverVisitedAndMayDeleteThemselves) {
  Add(true, 70, [&] {
    manager->DeleteTimer(1);  // the next item, within this pass
    manager->DeleteTimer(0);  // itself
  });
  Add(true, 70);
  TQvTimerItem* last = Add(true, 500);
  clock.Advance(70);
  EXPECT_EQ(fires, (Fires{{70}, {}, {}}));
  // Flushes the pending deferred deletions before the count and the list are checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(manager->TimerCount(), 1);
  EXPECT_EQ(manager->Timers(0), last);
  EXPECT_EQ(PlatformTimer().Period(), 150);  // refreshed without the deleted 70 ms items
  manager->DeleteTimer(0);
  EXPECT_FALSE(PlatformTimer().IsRunning());
  // Reading an index past the end throws.
  EXPECT_THROW(manager->Timers(0), Exception);
}

}  // namespace
