// SPDX-License-Identifier: MIT
// Turns what a tray reports about a click on its icon into the mouse messages a notification
// area sends (NotificationArea.h says which report stands for what).
#pragma once

#include <QPoint>
#include <QSystemTrayIcon>

#include <cstdint>
#include <optional>
#include <utility>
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

// Where the pointer is said to be while a tray report is delivered, when the pointer itself
// cannot tell where the user clicked (the notification area decides); the cursor position reads
// this first. Held for one message.
class ReportedPointer {
 public:
  explicit ReportedPointer(std::optional<QPoint> at) : outer_(std::exchange(current_, at)) {}
  ~ReportedPointer() { current_ = outer_; }
  ReportedPointer(const ReportedPointer&) = delete;
  ReportedPointer& operator=(const ReportedPointer&) = delete;

  static std::optional<QPoint> Current() { return current_; }

 private:
  static inline std::optional<QPoint> current_;
  std::optional<QPoint> outer_;
};
