// SPDX-License-Identifier: MIT
// A configuration folder of the test's own, so that no test reads or writes the user's profiles.
#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <optional>

// Sets (or, given nothing, removes) an environment variable until the end of the scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::optional<QByteArray>& value)
      : name_(name),
        old_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
    Set(value);
  }
  ~ScopedEnvironment() { Set(old_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Set(const std::optional<QByteArray>& value) {
    if (value)
      qputenv(name_, *value);
    else
      qunsetenv(name_);
  }
  const char* name_;
  std::optional<QByteArray> old_;
};

class TemporaryConfigHome {
 public:
  QString Path() const { return dir_.path(); }
  // Where the store keeps the profile of this bare name.
  QString ProfilePath(const QString& profile) const {
    return dir_.path() + "/wirevane/" + profile + ".ini";
  }

 private:
  QTemporaryDir dir_;
  ScopedEnvironment environment_{"XDG_CONFIG_HOME", dir_.path().toUtf8()};
};
