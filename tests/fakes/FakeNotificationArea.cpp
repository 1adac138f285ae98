// SPDX-License-Identifier: MIT
#include "fakes/FakeNotificationArea.h"

#include <QPixmap>

#include <algorithm>

// Every call is recorded before it is judged, so refused calls still show in Count and Last. Icons
// are keyed by window and uID: adding a key already held, or modifying or deleting one that is not
// held, gives false.
bool FakeNotificationArea::NotifyIcon(TNotifyIconMessage message, const TNotifyIconData& data) {
  calls.push_back({message, data});
  const std::pair<const MessageWindow*, uint32_t> key{data.Wnd, data.uID};
  switch (message) {
    case NIM_ADD:
      return shown.insert(key).second;
    case NIM_MODIFY:
      return shown.count(key) == 1;
    case NIM_DELETE:
      return shown.erase(key) == 1;
  }
  // Any other message is recorded but refused.
  return false;
}

int FakeNotificationArea::Count(TNotifyIconMessage message) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [&](const Call& c) { return c.message == message; }));
}

QColor FakeNotificationArea::LastColour() const {
  const QIcon& icon = Last().data.Icon;
  if (icon.isNull()) return {};
  // Reads the pixel at (8, 8), the middle of a 16x16 rendering. Last() needs at least one recorded
  // call.
  return icon.pixmap(16, 16).toImage().pixelColor(8, 8);
}

void FakeNotificationArea::SendMouse(intptr_t mouseMessage) const {
  const TNotifyIconData& data = Last().data;
  data.Wnd->Send(data.uCallbackMessage, data.uID, mouseMessage);
}
