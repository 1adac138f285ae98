// SPDX-License-Identifier: MIT
// Turns what a tray reports about a click on its icon into the mouse messages a notification
// area sends (NotificationArea.h says which report stands for what).
#pragma once

#include <QSystemTrayIcon>

#include <cstdint>
#include <optional>
#include <vector>

class TrayReportDecoder {
 public:
  // Two left clicks closer together than this (milliseconds) make a double click.
  explicit TrayReportDecoder(uint32_t doubleClickInterval)
      : doubleClickInterval_(doubleClickInterval) {}

  // The mouse messages for one report that came at the given tick count, in sending order.
  std::vector<intptr_t> Decode(QSystemTrayIcon::ActivationReason reason, uint32_t now);

 private:
  bool WithinDoubleClick(std::optional<uint32_t> since, uint32_t now) const;

  uint32_t doubleClickInterval_;
  // A left click that the next one may turn into a double click (StatusNotifierItem hosts send
  // no DoubleClick of their own).
  std::optional<uint32_t> lastTrigger_;
  // A double click made of two Triggers: a DoubleClick report right after it is the same one
  // (hosts that send both) and must not count twice.
  std::optional<uint32_t> madeDoubleClick_;
};
