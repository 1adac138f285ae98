// SPDX-License-Identifier: MIT
// Profiles held in memory, keyed "profile/section/key"; writes can be made to fail, giving the
// reason "refused".
#pragma once

#include "platform/ProfileStore.h"

#include <QMap>

class FakeProfileStore final : public ProfileStore {
 public:
  FakeProfileStore() { ProfileStore::Override(this); }
  ~FakeProfileStore() override { ProfileStore::Override(nullptr); }

  QString ReadString(const QString& profile, const QString& section, const QString& key,
                     const QString& defaultValue) override {
    // The three names are joined with '/' into one key; an absent key gives defaultValue.
    return values.value(profile + '/' + section + '/' + key, defaultValue);
  }
  bool WriteString(const QString& profile, const QString& section, const QString& key,
                   const QString& value) override {
    // A refused write leaves values untouched, so a later read still gives the earlier value or
    // the default.
    if (failWrites) return false;
    values.insert(profile + '/' + section + '/' + key, value);
    return true;
  }
  // The reason is empty while writes are allowed.
  QString WriteError() const override { return failWrites ? QStringLiteral("refused") : QString(); }

  QMap<QString, QString> values;
  // Set by a test to make every WriteString fail.
  bool failWrites = false;
};
