// SPDX-License-Identifier: MIT
#include "platform/TrayReports.h"

#include "platform/NotificationArea.h"

#include <utility>

std::vector<intptr_t> TrayReportDecoder::Decode(QSystemTrayIcon::ActivationReason reason,
                                                uint32_t now) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      // Triggers at ticks 1000 and 1300 with a 500 interval differ by 300, so the second makes a
      // double click; clearing lastTrigger_ makes a third click start a new pair.
      if (WithinDoubleClick(std::exchange(lastTrigger_, std::nullopt), now)) {
        madeDoubleClick_ = now;
        return {WM_LBUTTONDBLCLK, WM_LBUTTONUP};
      }
      lastTrigger_ = now;
      return {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP};
    case QSystemTrayIcon::DoubleClick:
      lastTrigger_.reset();
      // A host's own DoubleClick within the interval of one already made from Triggers yields no
      // messages.
      if (WithinDoubleClick(std::exchange(madeDoubleClick_, std::nullopt), now)) return {};
      return {WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    case QSystemTrayIcon::MiddleClick:
      lastTrigger_.reset();  // another button between two clicks: no double click
      return {WM_MOUSEMOVE, WM_MBUTTONDOWN, WM_MBUTTONUP};
    case QSystemTrayIcon::Context:
      lastTrigger_.reset();
      return {WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_RBUTTONUP};
    case QSystemTrayIcon::Unknown:
      break;
  }
  return {};
}

// With since 4294967000 and now 200 after the wrap, now - since is 496.
bool TrayReportDecoder::WithinDoubleClick(std::optional<uint32_t> since, uint32_t now) const {
  // The unsigned difference stays right across the tick counter's wrap.
  return since && now - *since < doubleClickInterval_;
}
