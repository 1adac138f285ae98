// SPDX-License-Identifier: MIT
// Hidden message windows: a procedure that receives messages posted onto the GUI event loop.
#pragma once

#include "core/Service.h"

#include <cstdint>
#include <functional>
#include <memory>

constexpr uint32_t WM_USER = 0x400;

struct TMessage {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};

class MessageWindow {
 public:
  using Procedure = std::function<void(TMessage&)>;
  virtual ~MessageWindow() = default;  // drops what was posted and not yet delivered
  // Queues the message; the procedure sees it when the event loop reaches it.
  virtual void Post(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
  // Runs the procedure at once and gives its result.
  virtual intptr_t Send(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
};

class MessageWindows : public Service<MessageWindows> {
 public:
  virtual ~MessageWindows() = default;
  // Gives nullptr when no window can be made.
  virtual std::unique_ptr<MessageWindow> Create(MessageWindow::Procedure procedure) = 0;
  static MessageWindows& Default();
};
