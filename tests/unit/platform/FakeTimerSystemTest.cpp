// SPDX-License-Identifier: MIT
// The fake clock that every timing test relies on: ticks at period ends, restart on Start.
#include "fakes/FakeTimerSystem.h"

#include <gtest/gtest.h>

#include <vector>

TEST(FakeTimerSystem, TicksAtEachPeriodEndAndRestartsThePhaseOnStart) {
  FakeTimerSystem clock;
  clock.SetNow(0);
  auto timer = TimerSystem::Get().CreateTimer();
  std::vector<uint32_t> ticks;
  timer->SetTickHandler([&] { ticks.push_back(clock.TickCount()); });
  timer->SetPeriod(150);
  clock.Advance(500);
  EXPECT_TRUE(ticks.empty());  // created stopped; a period alone does not start it
  timer->Start();
  clock.Advance(320);
  timer->Start();  // fresh full period from 820
  clock.Advance(200);
  EXPECT_EQ(ticks, (std::vector<uint32_t>{650, 800, 970}));
}

TEST(FakeTimerSystem, TheCounterWrapsAfterTwoToTheThirtyTwoMilliseconds) {
  FakeTimerSystem clock;
  clock.SetNow(0xFFFFFF00u);
  auto timer = TimerSystem::Get().CreateTimer();
  std::vector<uint32_t> ticks;
  timer->SetTickHandler([&] { ticks.push_back(clock.TickCount()); });
  timer->SetPeriod(200);
  timer->Start();
  clock.Advance(450);
  EXPECT_EQ(ticks, (std::vector<uint32_t>{0xFFFFFFC8u, 0x90u}));
}
