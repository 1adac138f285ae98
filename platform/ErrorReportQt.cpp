// SPDX-License-Identifier: MIT
#include "ErrorReport.h"

#include <QApplication>
#include <QMessageBox>

namespace {

class MessageBoxErrorReport final : public ErrorReport {
 public:
  void Show(const QString& message) override {
    // Caption is the application title; the critical icon and one OK button, as users expect.
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                          message + QLatin1Char('.'), QMessageBox::Ok);
  }
};

}  // namespace

ErrorReport& ErrorReport::Default() {
  static MessageBoxErrorReport report;
  return report;
}
