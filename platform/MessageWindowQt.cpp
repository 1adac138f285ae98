// SPDX-License-Identifier: MIT
#include "platform/MessageWindow.h"

#include "core/ErrorReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace {

// The type is registered once during static initialisation. Its own number lets event() tell these
// events from Qt's.
const QEvent::Type PostedMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedMessage final : public QEvent {
 public:
  explicit PostedMessage(const TMessage& message) : QEvent(PostedMessageEvent), message(message) {}
  TMessage message;
};

// Posted events die with their receiver, which is what a destroyed window must do with its queue.
class QtMessageWindow final : public QObject, public MessageWindow {
 public:
  explicit QtMessageWindow(Procedure procedure) : procedure_(std::move(procedure)) {}

  void Post(uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
    // Qt's event queue takes ownership of the event and deletes it after delivery. The message's
    // Result is never read.
    QCoreApplication::postEvent(this, new PostedMessage({msg, wParam, lParam, 0}));
  }

  // The procedure runs on the caller's thread, outside RunReported, so whatever it throws reaches
  // the caller.
  intptr_t Send(uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
    TMessage message{msg, wParam, lParam, 0};
    procedure_(message);
    return message.Result;
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() != PostedMessageEvent) return QObject::event(event);
    // Returning true marks the event as handled, whatever the procedure did with the message.
    RunReported([&] { procedure_(static_cast<PostedMessage*>(event)->message); });
    return true;
  }

 private:
  Procedure procedure_;
};

class QtMessageWindows final : public MessageWindows {
 public:
  std::unique_ptr<MessageWindow> Create(MessageWindow::Procedure procedure) override {
    return std::make_unique<QtMessageWindow>(std::move(procedure));
  }
};

}  // namespace

// A single function-local instance is built on first use.
MessageWindows& MessageWindows::Default() {
  static QtMessageWindows windows;
  return windows;
}
