// SPDX-License-Identifier: MIT
#include "platform/PeriodicTimer.h"

#include "core/ErrorReport.h"

#include <QTimer>

#include <chrono>

namespace {

class QtPeriodicTimer final : public PeriodicTimer {
 public:
  QtPeriodicTimer() {
    // PreciseTimer keeps each tick to the millisecond, where Qt's default coarse timers may drift
    // by up to 5% of the period.
    timer_.setTimerType(Qt::PreciseTimer);
    // The connection ends with timer_, a member, so the captured this never outlives the object.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // Ticks that arrive before SetTickHandler are dropped.
      if (handler_) RunReported(handler_);
    });
  }
  void SetPeriod(int milliseconds) override { timer_.setInterval(milliseconds); }
  // QTimer::start restarts an active timer, so a running one begins a full period anew.
  void Start() override { timer_.start(); }
  void Stop() override { timer_.stop(); }
  bool IsRunning() const override { return timer_.isActive(); }
  void SetTickHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

 private:
  QTimer timer_;
  std::function<void()> handler_;
};

class QtTimerSystem final : public TimerSystem {
 public:
  std::unique_ptr<PeriodicTimer> CreateTimer() override {
    return std::make_unique<QtPeriodicTimer>();
  }
  // Milliseconds of the monotonic clock (system uptime), cut to 32 bits as the counter wraps.
  uint32_t TickCount() override {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Keeping the low 32 bits wraps every 2^32 ms, about 49.7 days: 2^32 + 5 ms reads as 5.
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }
};

}  // namespace

TimerSystem& TimerSystem::Default() {
  static QtTimerSystem system;
  return system;
}
