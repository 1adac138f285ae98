// SPDX-License-Identifier: MIT
#include "fakes/FakeMessageWindows.h"

#include <algorithm>

class FakeMessageWindows::Window final : public MessageWindow {
 public:
  Window(FakeMessageWindows& owner, Procedure procedure)
      : owner_(owner), procedure_(std::move(procedure)) {
    ++owner_.alive_;
  }
  // Destroying a window drops its queued posts, so DeliverPosted never reaches a destroyed window.
  ~Window() override {
    --owner_.alive_;
    std::erase_if(owner_.queue_, [this](const Posted& posted) { return posted.window == this; });
  }
  // Posts wait in the owner's shared queue, while Send runs the procedure at once and returns the
  // Result it wrote.
  void Post(uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
    owner_.queue_.push_back({this, {msg, wParam, lParam, 0}});
  }
  intptr_t Send(uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
    TMessage message{msg, wParam, lParam, 0};
    procedure_(message);
    return message.Result;
  }
  void Deliver(TMessage message) const { procedure_(message); }

 private:
  FakeMessageWindows& owner_;
  Procedure procedure_;
};

std::unique_ptr<MessageWindow> FakeMessageWindows::Create(MessageWindow::Procedure procedure) {
  // With failCreate set every Create gives null.
  if (failCreate) return nullptr;
  return std::make_unique<Window>(*this, std::move(procedure));
}

// Pops from the front each round instead of iterating, so messages a procedure posts during
// delivery are delivered and counted in the same call.
int FakeMessageWindows::DeliverPosted() {
  int delivered = 0;
  while (!queue_.empty()) {
    Posted next = queue_.front();
    queue_.pop_front();
    next.window->Deliver(next.message);
    ++delivered;
  }
  return delivered;
}
