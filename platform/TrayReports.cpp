// SPDX-License-Identifier: MIT
#include "TrayReports.h"

#include "NotificationArea.h"

#include <utility>

using namespace TrayMouseMessage;

std::vector<intptr_t> TrayReportDecoder::Decode(QSystemTrayIcon::ActivationReason reason,
                                                uint32_t now) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      if (WithinDoubleClick(std::exchange(lastTrigger_, std::nullopt), now)) {
        madeDoubleClick_ = now;
        return {LeftDoubleClick, LeftUp};
      }
      lastTrigger_ = now;
      return {Move, LeftDown, LeftUp};
    case QSystemTrayIcon::DoubleClick:
      lastTrigger_.reset();
      if (WithinDoubleClick(std::exchange(madeDoubleClick_, std::nullopt), now)) return {};
      return {LeftDoubleClick, LeftUp};
    case QSystemTrayIcon::MiddleClick:
      lastTrigger_.reset();  // another button between two clicks: no double click
      return {Move, MiddleDown, MiddleUp};
    case QSystemTrayIcon::Context:
      lastTrigger_.reset();
      return {Move, RightDown, RightUp};
    case QSystemTrayIcon::Unknown:
      break;
  }
  return {};
}

bool TrayReportDecoder::WithinDoubleClick(std::optional<uint32_t> since, uint32_t now) const {
  // The unsigned difference stays right across the tick counter's wrap.
  return since && now - *since < doubleClickInterval_;
}
