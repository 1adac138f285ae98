// SPDX-License-Identifier: MIT
// Collects what would have been shown to the user.
#pragma once

#include "core/ErrorReport.h"

#include <QStringList>

class FakeErrorReport final : public ErrorReport {
 public:
  FakeErrorReport() { ErrorReport::Override(this); }
  ~FakeErrorReport() override { ErrorReport::Override(nullptr); }
  void Show(const QString& message) override { shown.append(message); }
  QStringList shown;
};
