// SPDX-License-Identifier: MIT
// A fake clock with periodic timers: time moves only when a test advances it, and each
// running timer ticks exactly at the end of each of its periods.
#pragma once

#include "platform/PeriodicTimer.h"

#include <cstdint>
#include <vector>

class FakeTimerSystem final : public TimerSystem {
 public:
  class Timer;

  FakeTimerSystem() { TimerSystem::Override(this); }
  ~FakeTimerSystem() override { TimerSystem::Override(nullptr); }

  std::unique_ptr<PeriodicTimer> CreateTimer() override;
  uint32_t TickCount() override { return now_; }

  void SetNow(uint32_t now) { now_ = now; }
  // Moves the clock forward, delivering every tick that falls due on the way, in time order.
  void Advance(uint32_t milliseconds);

  // The timers alive now, in creation order.
  const std::vector<Timer*>& Timers() const { return timers_; }

 private:
  friend class Timer;
  uint32_t now_ = 1000;
  uint64_t elapsed_ = 0;  // unwrapped time, to order ticks across the counter's wrap
  std::vector<Timer*> timers_;
};

class FakeTimerSystem::Timer final : public PeriodicTimer {
 public:
  explicit Timer(FakeTimerSystem& system);
  ~Timer() override;
  void SetPeriod(int milliseconds) override { period_ = milliseconds; }
  void Start() override;
  void Stop() override { running_ = false; }
  bool IsRunning() const override { return running_; }
  void SetTickHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

  int Period() const { return period_; }
  int Starts() const { return starts_; }
  void Tick() {
    if (handler_) handler_();
  }  // delivers one tick by hand

 private:
  friend class FakeTimerSystem;
  FakeTimerSystem& system_;
  int period_ = 0;
  bool running_ = false;
  int starts_ = 0;
  uint64_t due_ = 0;
  std::function<void()> handler_;
};
