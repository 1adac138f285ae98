// SPDX-License-Identifier: MIT
// Settings profiles: small INI files read and written one value at a time.
#pragma once

#include "core/Service.h"

#include <QString>

class ProfileStore : public Service<ProfileStore> {
 public:
  // A value comes back as into a 1024-byte buffer with its terminator: at most 1023 characters.
  static constexpr qsizetype MaxValueLength = 1023;

  virtual ~ProfileStore() = default;

  // The value of key in section, at most MaxValueLength characters of it; the default when the
  // file, the section or the key is missing or the file cannot be read.
  virtual QString ReadString(const QString& profile, const QString& section, const QString& key,
                             const QString& defaultValue) = 0;

  // Sets key in section to value, creating the folder, the file, the section and the key as
  // needed, and keeping every other byte of the file. The file is replaced as a whole, so it is
  // either the old one or the new one, never a mix, and nothing else is left behind. False when it
  // could not be written, or when the names or the value cannot be stored as one line of the file
  // (a line break in any of them, a "]" in the section, an "=" in the key, blanks around a name).
  virtual bool WriteString(const QString& profile, const QString& section, const QString& key,
                           const QString& value) = 0;

  // Why the last WriteString failed, for a person to read: the file, what was being done and
  // the system's reason. Empty after a write that succeeded.
  virtual QString WriteError() const = 0;

  static ProfileStore& Default();
};
