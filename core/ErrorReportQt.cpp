// SPDX-License-Identifier: MIT
#include "core/ErrorReport.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>

namespace {

// One box at a time: the box runs a nested event loop in which timers keep firing, and a fault
// that repeats on every tick (a broken animation frame) must not stack up boxes. Reports that
// come meanwhile wait their turn; one that repeats a waiting message is not queued twice.
class MessageBoxErrorReport final : public ErrorReport {
 public:
  void Show(const QString& message) override {
    if (!waiting_.contains(message)) waiting_.append(message);
    if (showing_) return;
    showing_ = true;
    while (!waiting_.isEmpty()) {
      // Caption is the application title, with the critical icon and one OK button.
      QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                            waiting_.first() + QLatin1Char('.'), QMessageBox::Ok);
      waiting_.removeFirst();
    }
    showing_ = false;
  }

 private:
  bool showing_ = false;
  QStringList waiting_;
};

}  // namespace

ErrorReport& ErrorReport::Default() {
  static MessageBoxErrorReport report;
  return report;
}
