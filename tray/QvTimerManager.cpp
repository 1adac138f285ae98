// SPDX-License-Identifier: MIT
#include "tray/QvTimerManager.h"

#include "core/Exceptions.h"

#include <QPointer>
#include <QVarLengthArray>

#include <algorithm>

TQvTimerItem::TQvTimerItem(TQvTimerManager& manager) : QObject(&manager), TimerManager(manager) {}

void TQvTimerItem::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  TimerManager.RefreshInterval();
}

void TQvTimerItem::SetInterval(TQvTimerInterval value) {
  if (value == FInterval) return;
  FInterval = value;
  if (FEnabled) TimerManager.RefreshInterval();
}

bool TQvTimerItem::ShouldTimeout() const {
  // The unsigned difference stays right across the counter's sign flip (2^31 ms) and its wrap
  // (2^32 ms); a signed one would hold every item back for 24.9 days after the flip.
  const uint32_t elapsed = TimerSystem::Get().TickCount() - LastTickCount;
  return int64_t{FInterval} <= int64_t{elapsed};
}

void TQvTimerItem::TimeOut() {
  OnTimer(this);
  LastTickCount = TimerSystem::Get().TickCount();
}

TQvTimerManager::TQvTimerManager(QObject* owner)
    : QObject(owner), Timer(TimerSystem::Get().CreateTimer()) {
  Timer->Stop();
  Timer->SetTickHandler([this] { DoTimeouts(this); });
}

TQvTimerManager::~TQvTimerManager() {
  Timer->Stop();
  Timer.reset();
  FTimerItems.clear();
  // The items go with the QObject base, as its children.
}

TQvTimerItem* TQvTimerManager::AddTimer(bool enabled, TQvTimerInterval interval,
                                        TNotifyEvent onTimer) {
  auto* item = new TQvTimerItem(*this);
  item->SetEnabled(enabled);
  item->SetInterval(interval);
  item->OnTimer = std::move(onTimer);
  FTimerItems.push_back(item);
  if (item->Enabled()) RefreshInterval();
  return item;
}

TQvTimerItem* TQvTimerManager::Timers(int index) const {
  if (index < 0 || index >= TimerCount())
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
  return FTimerItems[static_cast<size_t>(index)];
}

void TQvTimerManager::DeleteTimer(int index) {
  TQvTimerItem* item = Timers(index);
  FTimerItems.erase(FTimerItems.begin() + index);
  item->deleteLater();
  if (item->Enabled()) RefreshInterval();
}

void TQvTimerManager::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  if (FEnabled) RefreshInterval();
}

void TQvTimerManager::RefreshInterval() {
  if (!FEnabled) return;
  Timer->Stop();
  TQvTimerInterval period = MaxTickPeriod;
  bool active = false;
  const uint32_t now = TimerSystem::Get().TickCount();
  for (TQvTimerItem* item : FTimerItems) {
    if (!item->Enabled()) continue;
    active = true;
    period = std::min(period, item->Interval());
    item->LastTickCount = now;
  }
  if (!active) return;
  // An interval below 1 ms makes its item due on every tick of a 1 ms timer.
  Timer->SetPeriod(std::max(period, 1));
  Timer->Start();
}

void TQvTimerManager::DoTimeouts(QObject*) {
  // The pass covers the items present at its start; handlers may add items (seen next tick) or
  // delete them (skipped from then on, even if already released). Held on the stack: a tick
  // comes ten times a second while the icon animates.
  const QVarLengthArray<QPointer<TQvTimerItem>, 8> pass(FTimerItems.begin(), FTimerItems.end());
  for (const QPointer<TQvTimerItem>& item : pass) {
    if (!item || !Contains(item)) continue;
    if (item->Enabled() && item->OnTimer.Assigned() && item->ShouldTimeout()) item->TimeOut();
  }
}

bool TQvTimerManager::Contains(const TQvTimerItem* item) const {
  return std::find(FTimerItems.begin(), FTimerItems.end(), item) != FTimerItems.end();
}
