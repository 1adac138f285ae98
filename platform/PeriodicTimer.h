// SPDX-License-Identifier: MIT
// One periodic timer ticking on the GUI thread, and the millisecond tick counter.
#pragma once

#include "core/Service.h"

#include <cstdint>
#include <functional>
#include <memory>

class PeriodicTimer {
 public:
  virtual ~PeriodicTimer() = default;
  // Setting the period of a stopped timer does not start it.
  virtual void SetPeriod(int milliseconds) = 0;
  // Starting begins a fresh full period, also on a running timer.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool IsRunning() const = 0;
  // One call per delivered tick; late ticks are not made up.
  virtual void SetTickHandler(std::function<void()> handler) = 0;
};

class TimerSystem : public Service<TimerSystem> {
 public:
  virtual ~TimerSystem() = default;
  virtual std::unique_ptr<PeriodicTimer> CreateTimer() = 0;  // created stopped
  // Milliseconds since an arbitrary start; wraps after 2^32 ms like the system's counter.
  virtual uint32_t TickCount() = 0;
  static TimerSystem& Default();
};
