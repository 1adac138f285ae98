// SPDX-License-Identifier: MIT
#include "app/IntervalTimer.h"

#include "core/ErrorReport.h"

#include <algorithm>
#include <climits>

TTimer::TTimer(QObject* owner) : QObject(owner), FTimer(TimerSystem::Get().CreateTimer()) {
  FTimer->SetTickHandler([this] { Tick(); });
}

void TTimer::SetEnabled(bool Enabled) {
  if (Enabled == FEnabled) return;
  FEnabled = Enabled;
  UpdateTimer();
}

void TTimer::SetInterval(uint32_t Interval) {
  if (Interval == FInterval) return;
  FInterval = Interval;
  UpdateTimer();
}

// Starting the platform timer begins a fresh full period, also when it runs already.
void TTimer::UpdateTimer() {
  // Periods past INT_MAX ms (24.8 days) are beyond what the platform timer counts.
  FTimer->SetPeriod(static_cast<int>(std::min<uint32_t>(FInterval, INT_MAX)));
  if (FEnabled && FInterval > 0)
    FTimer->Start();
  else
    FTimer->Stop();
}

void TTimer::Tick() {
  RunReported([this] {
    if (FOnTimer.Assigned()) FOnTimer(this);
  });
}
