// SPDX-License-Identifier: MIT
// Any number of software timers multiplexed onto one periodic platform timer.
#pragma once

#include "core/Event.h"
#include "platform/PeriodicTimer.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

// Milliseconds, meant to lie within 55..100000; keeping it there is the caller's duty.
using TQvTimerInterval = int32_t;

// The platform timer never waits longer than this while an item is enabled.
constexpr TQvTimerInterval MaxTickPeriod = 150;

class TQvTimerManager;

class TQvTimerItem final : public QObject {
 public:
  TQvTimerManager& TimerManager;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  TQvTimerInterval Interval() const { return FInterval; }
  void SetInterval(TQvTimerInterval value);

  TNotifyEvent OnTimer;  // called with the item as Sender
  // Tick count at the last time-out, or at the last refresh that counted the item.
  uint32_t LastTickCount = 0;
  int32_t Tag = 0;  // the user's; the manager never touches it

 private:
  friend class TQvTimerManager;
  explicit TQvTimerItem(TQvTimerManager& manager);
  bool ShouldTimeout() const;
  void TimeOut();

  TQvTimerInterval FInterval = 0;
  bool FEnabled = false;
};

class TQvTimerManager final : public QObject {
 public:
  explicit TQvTimerManager(QObject* owner = nullptr);
  ~TQvTimerManager() override;

  // The item is owned by the manager; an item added enabled starts counting now.
  TQvTimerItem* AddTimer(bool enabled, TQvTimerInterval interval, TNotifyEvent onTimer);
  TQvTimerItem* Timers(int index) const;  // throws for an index outside the list
  int TimerCount() const { return static_cast<int>(FTimerItems.size()); }
  // Takes the item out at once and releases it once control is back in the event loop, so a
  // handler may delete its own item.
  void DeleteTimer(int index);

  // While false, item changes leave the platform timer as it is.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);

  // Picks the period from the enabled items and restarts every enabled item's countdown.
  void RefreshInterval();
  // One platform tick: fires the items that are due.
  void DoTimeouts(QObject* sender);

  std::unique_ptr<PeriodicTimer> Timer;

 private:
  bool Contains(const TQvTimerItem* item) const;

  bool FEnabled = false;
  std::vector<TQvTimerItem*> FTimerItems;
};
