// SPDX-License-Identifier: MIT
// The main window's interval timer: a periodic tick on the GUI thread, switched by Enabled.
#pragma once

#include "app/KeepAliveCollaborators.h"
#include "core/Event.h"
#include "platform/PeriodicTimer.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <utility>

class TTimer : public QObject, public KeepAliveTimer {
 public:
  // Created disabled, with an Interval of 1000 ms.
  explicit TTimer(QObject* owner);

  bool Enabled() const { return FEnabled; }
  // Enabling starts a full period before the first tick.
  void SetEnabled(bool Enabled) override;

  // Milliseconds between ticks; 0 keeps an enabled timer from ticking at all.
  uint32_t Interval() const { return FInterval; }
  // A new value restarts the wait of a running timer; it never starts or stops one.
  void SetInterval(uint32_t Interval) override;

  // Each tick calls it through the application's error report, so an exception is shown to the
  // user and the timer goes on.
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  void SetOnTimer(TNotifyEvent OnTimer) { FOnTimer = std::move(OnTimer); }

 private:
  void UpdateTimer();
  void Tick();

  std::unique_ptr<PeriodicTimer> FTimer;
  bool FEnabled = false;
  uint32_t FInterval = 1000;
  TNotifyEvent FOnTimer;
};
