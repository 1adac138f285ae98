// SPDX-License-Identifier: MIT
// A form holding one tray icon component, as the program holds it, for the click benchmark.
//   bench_click_probe ICON [--dblclick]
// It prints "click NS" when OnClick runs and, with --dblclick (an OnDblClick handler set),
// "dblclick NS" when OnDblClick runs; NS is the monotonic clock in nanoseconds.
#include "tray/Qvtray95.h"

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

TNotifyEvent Saying(const char* what) {
  return TNotifyEvent([what](QObject*) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("%s %lld\n", what, static_cast<long long>(std::chrono::nanoseconds(now).count()));
    std::fflush(stdout);
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  if (arguments.size() < 2) {
    std::fputs("usage: bench_click_probe ICON [--dblclick]\n", stderr);
    return 2;
  }
  QWidget form;
  form.resize(200, 100);
  form.show();

  auto* icon = new TQvTrayIcon95(&form);
  icon->BeginLoading();
  icon->SetIcon(QIcon(arguments[1]));
  icon->SetDisabledIcon(QIcon(arguments[1]));
  icon->SetActive(true);
  icon->SetState(tsDisabled);
  icon->SetOnClick(Saying("click"));
  if (arguments.contains(QStringLiteral("--dblclick"))) icon->SetOnDblClick(Saying("dblclick"));
  icon->Loaded();
  return application.exec();
}
