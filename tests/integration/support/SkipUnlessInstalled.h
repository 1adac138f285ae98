// SPDX-License-Identifier: MIT
// A test that drives other programs (an X server, a tray host, xdotool) skips, naming the ones
// missing, on a machine without them rather than failing there.
#pragma once

#include "support/DesktopParts.h"

#include <gtest/gtest.h>

#include <QStringList>

// Skips the running test (or the rest of its SetUp) unless every program listed is installed,
// e.g. SKIP_UNLESS_INSTALLED({"Xvfb", "xdotool"}).
#define SKIP_UNLESS_INSTALLED(...)                                                     \
  if (const QStringList wvMissingPrograms = MissingPrograms(QStringList(__VA_ARGS__)); \
      !wvMissingPrograms.isEmpty())                                                    \
  GTEST_SKIP() << "needs " << wvMissingPrograms.join(", ").toStdString()
