// SPDX-License-Identifier: MIT
// Host lookups that stay pending until a test completes them; a completion is posted to the
// lookup's window like the resolver thread would post it.
#pragma once

#include "platform/HostLookup.h"

#include <vector>

class FakeHostLookups final : public HostLookups {
 public:
  struct Lookup {
    LookupId id;
    MessageWindow* window;
    uint32_t message;
    QString name;
    bool cancelled = false;
  };

  FakeHostLookups() { HostLookups::Override(this); }
  ~FakeHostLookups() override { HostLookups::Override(nullptr); }

  Started Start(MessageWindow* window, uint32_t message, const QString& name) override;
  uint16_t Cancel(LookupId id) override;

  // Posts the lookup's completion, unless it was cancelled: a cancelled lookup never reports.
  void Complete(LookupId id, uint16_t error, TIPAddr address = AddressNone);
  const Lookup& Last() const { return lookups.back(); }

  uint16_t startError = 0;   // when set, Start refuses with it
  uint16_t cancelError = 0;  // when set, Cancel refuses with it
  std::vector<Lookup> lookups;
  std::vector<LookupId> cancels;  // every Cancel asked for, accepted or not

 private:
  LookupId lastId_ = 100;
};
