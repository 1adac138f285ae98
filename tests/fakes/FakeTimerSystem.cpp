// SPDX-License-Identifier: MIT
#include "fakes/FakeTimerSystem.h"

#include <algorithm>

// Registers itself so Advance can find it; the destructor removes it again.
FakeTimerSystem::Timer::Timer(FakeTimerSystem& system) : system_(system) {
  system_.timers_.push_back(this);
}

FakeTimerSystem::Timer::~Timer() {
  std::erase(system_.timers_, this);
}

void FakeTimerSystem::Timer::Start() {
  running_ = true;
  ++starts_;
  // Each Start counts its period from the current unwrapped time. A period of zero or less counts
  // as 1 ms, so Advance always moves forward. For example, elapsed 500 and period 100 give due
  // 600.
  due_ = system_.elapsed_ + static_cast<uint64_t>(std::max(period_, 1));
}

std::unique_ptr<PeriodicTimer> FakeTimerSystem::CreateTimer() {
  return std::make_unique<Timer>(*this);
}

void FakeTimerSystem::Advance(uint32_t milliseconds) {
  // Ticks due exactly at end are delivered. On a tie the earlier timer in timers_ wins, since only
  // a strictly earlier due replaces next.
  const uint64_t end = elapsed_ + milliseconds;
  for (;;) {
    Timer* next = nullptr;
    for (Timer* timer : timers_)
      if (timer->running_ && timer->due_ <= end && (!next || timer->due_ < next->due_))
        next = timer;
    if (!next) break;
    now_ += static_cast<uint32_t>(next->due_ - elapsed_);
    elapsed_ = next->due_;
    // Rescheduled before the handler runs, so a handler that stops or restarts the timer has the
    // last word.
    next->due_ += static_cast<uint64_t>(std::max(next->period_, 1));
    next->Tick();
  }
  now_ += static_cast<uint32_t>(end - elapsed_);
  elapsed_ = end;
}
