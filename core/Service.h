// SPDX-License-Identifier: MIT
// Each platform service is reached through Interface::Get(): the Linux backend by default,
// a fake while a test has installed one with Override().
#pragma once

template <class Interface>
class Service {
 public:
  static Interface& Get() { return override_ ? *override_ : Interface::Default(); }
  static void Override(Interface* service) { override_ = service; }

 protected:
  Service() = default;
  ~Service() = default;

 private:
  inline static Interface* override_ = nullptr;
};
