// SPDX-License-Identifier: MIT
// The application's standard error report, and the guard around every entry from Qt.
#pragma once

#include "core/Exceptions.h"
#include "core/Service.h"

#include <QString>

class ErrorReport : public Service<ErrorReport> {
 public:
  virtual ~ErrorReport() = default;
  // Tells the user the message, with a full stop appended.
  virtual void Show(const QString& message) = 0;
  static ErrorReport& Default();
};

// Qt's event loop must never see an exception: every posted message, timer tick and widget
// signal that enters our code goes through here.
template <class Entry>
void RunReported(Entry&& entry) {
  try {
    entry();
  } catch (const Exception& error) {
    ErrorReport::Get().Show(error.Message());
  } catch (const std::exception& error) {
    ErrorReport::Get().Show(QString::fromUtf8(error.what()));
  }
}
