// SPDX-License-Identifier: MIT
// A resolver that knows the names a test gives it and counts what it was asked.
#pragma once

#include "platform/HostNames.h"

#include <QMap>
#include <QStringList>

class FakeHostNames final : public HostNames {
 public:
  FakeHostNames() { HostNames::Override(this); }
  ~FakeHostNames() override { HostNames::Override(nullptr); }

  HostEntry Resolve(const QString& name) override {
    asked.append(name);
    return entries.value(name, HostEntry{unknownError, {}, AddressNone});
  }

  QMap<QString, HostEntry> entries;
  uint16_t unknownError = LookupError::HostNotFound;  // what every other name gives
  QStringList asked;
};
