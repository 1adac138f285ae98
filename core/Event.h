// SPDX-License-Identifier: MIT
// An event slot: nothing, or one handler called with the raising object first.
#pragma once

#include <QObject>

#include <functional>
#include <utility>

template <typename... Args>
class TEvent {
 public:
  using Handler = std::function<void(QObject* Sender, Args...)>;

  TEvent() = default;
  TEvent(std::nullptr_t) {}
  TEvent(Handler handler) : handler_(std::move(handler)) {}
  template <typename Object, typename Base>
  TEvent(Object* object, void (Base::*method)(QObject*, Args...))
      : handler_([object, method](QObject* sender, Args... args) {
          (object->*method)(sender, std::forward<Args>(args)...);
        }) {}

  bool Assigned() const { return static_cast<bool>(handler_); }
  explicit operator bool() const { return Assigned(); }

  // Calls the handler; exceptions pass through to the caller. Callers test Assigned() first.
  void operator()(QObject* sender, Args... args) const {
    handler_(sender, std::forward<Args>(args)...);
  }

 private:
  Handler handler_;
};

using TNotifyEvent = TEvent<>;
