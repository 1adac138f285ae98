// SPDX-License-Identifier: MIT
// The main window's controls as the keep-alive controller sees them, made of plain data.
#pragma once

#include "app/HostRing.h"
#include "app/KeepAliveCollaborators.h"

#include <QStringList>

struct FakeView final : KeepAliveView {
  QString HostText() const override { return host; }
  void SetHostText(const QString& text) override { host = text; }
  void ClearDisplay() override { lines.clear(); }
  void AppendDisplayLine(const QString& line) override { lines.append(line); }
  void SetPingButtonEnabled(bool enabled) override { pingEnabled = enabled; }
  void SetCancelButtonEnabled(bool enabled) override { cancelEnabled = enabled; }
  QString IntervalText() const override { return interval; }
  void SetIntervalText(const QString& text) override { interval = text; }

  // The window's values at start.
  QString host = RingHosts[0];
  QStringList lines{""};
  bool pingEnabled = true;
  bool cancelEnabled = false;
  QString interval = "10";
};
