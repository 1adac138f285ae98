// SPDX-License-Identifier: MIT
// Message windows whose posted messages wait in one queue until a test delivers them.
#pragma once

#include "platform/MessageWindow.h"

#include <deque>
#include <memory>

class FakeMessageWindows final : public MessageWindows {
 public:
  FakeMessageWindows() { MessageWindows::Override(this); }
  ~FakeMessageWindows() override { MessageWindows::Override(nullptr); }

  std::unique_ptr<MessageWindow> Create(MessageWindow::Procedure procedure) override;

  // Delivers queued messages in posting order, also those posted meanwhile; returns the count.
  int DeliverPosted();
  int PendingCount() const { return static_cast<int>(queue_.size()); }
  int WindowsAlive() const { return alive_; }
  bool failCreate = false;

 private:
  class Window;
  struct Posted {
    const Window* window;
    TMessage message;
  };
  std::deque<Posted> queue_;
  int alive_ = 0;
};
