// SPDX-License-Identifier: MIT
// One instance of the program per desktop session: the first start holds the session's place,
// and a later start asks it to bring its window to the front instead of running beside it (two
// icons, two pingers, two writers of one profile).
#pragma once

#include "core/Service.h"

#include <functional>

class SingleInstance : public Service<SingleInstance> {
 public:
  enum class Outcome {
    Claimed,         // this instance holds the place: later starts reach its show request
    ShownElsewhere,  // the instance that holds it has brought its window to the front
    Unanswered,      // an instance holds it but did not answer (why is logged)
  };

  virtual ~SingleInstance() = default;

  // Takes this session's place, or asks the instance that holds it to show its window. While
  // the place is held, each later start runs showRequest on the GUI thread. Where there is no
  // place to hold (no runtime folder), every start is Claimed.
  virtual Outcome Claim(std::function<void()> showRequest) = 0;
  // Gives the place up.
  virtual void Release() = 0;

  static SingleInstance& Default();
};
