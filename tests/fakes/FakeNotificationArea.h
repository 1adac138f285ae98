// SPDX-License-Identifier: MIT
// A notification area that records every call and keeps the icons it holds, refusing what the
// real one refuses.
#pragma once

#include "platform/NotificationArea.h"

#include <QColor>

#include <set>
#include <utility>
#include <vector>

class FakeNotificationArea final : public NotificationArea {
 public:
  struct Call {
    TNotifyIconMessage message;
    TNotifyIconData data;
  };

  FakeNotificationArea() { NotificationArea::Override(this); }
  ~FakeNotificationArea() override { NotificationArea::Override(nullptr); }

  bool NotifyIcon(TNotifyIconMessage message, const TNotifyIconData& data) override;
  QList<QSize> PictureSizes() const override { return pictureSizes; }

  int Count(TNotifyIconMessage message) const;
  const Call& Last() const { return calls.back(); }
  // The colour in the middle of the last picture handed over; invalid for a null picture.
  QColor LastColour() const;
  // Sends a mouse message as the area does for a report on the icon of the last call.
  void SendMouse(intptr_t mouseMessage) const;

  std::vector<Call> calls;
  std::set<std::pair<const MessageWindow*, uint32_t>> shown;
  QList<QSize> pictureSizes{QSize(16, 16)};
};
