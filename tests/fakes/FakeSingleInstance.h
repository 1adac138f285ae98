// SPDX-License-Identifier: MIT
// The session's place, always free unless a test says otherwise; the test plays later starts by
// calling the show request.
#pragma once

#include "platform/SingleInstance.h"

class FakeSingleInstance final : public SingleInstance {
 public:
  FakeSingleInstance() { SingleInstance::Override(this); }
  ~FakeSingleInstance() override { SingleInstance::Override(nullptr); }

  Outcome Claim(std::function<void()> request) override {
    if (outcome == Outcome::Claimed) showRequest = std::move(request);
    return outcome;
  }
  void Release() override { showRequest = nullptr; }

  Outcome outcome = Outcome::Claimed;
  std::function<void()> showRequest;  // set while the place is held
};
