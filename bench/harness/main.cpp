// SPDX-License-Identifier: MIT
// wv_bench [--quick]: what Wirevane costs a desktop, each figure against its floor measured beside
// it in the same run, printed as a table. Everything runs in a network namespace of its own whose
// loopback holds the ring hosts, on a private X server with an XEmbed tray.
// A figure that misses its target is reported, never a failure: only a benchmark that cannot run
// (a subject that does not start, dock or answer) ends with a non-zero status.
#include "Figures.h"
#include "app/HostRing.h"
#include "support/PrivateNetwork.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

int Fail(const QString& why) {
  std::fprintf(stderr, "wv_bench: %s\n", qPrintable(why));
  return 1;
}

Programs BuiltPrograms() {
  Programs programs{BARE_TRAY_PATH,  CLICK_PROBE_PATH, ECHO_PROBE_PATH,
                    STILL_ICON_PATH, FRAMES_DIR,       {}};
#ifdef WIREVANE_PATH
  programs.wirevane = QStringLiteral(WIREVANE_PATH);
#endif
  return programs;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything starts a thread: the namespace is entered by the calling thread only.
  const std::vector<std::string> ring(std::begin(RingHosts), std::end(RingHosts));
  if (const std::string failed = netns::EnterPrivateNetwork({.loopbackAddresses = ring});
      !failed.empty())
    return Fail(QString::fromStdString(failed));
  if (const std::string failed = netns::OnlyLoopbackWith(ring); !failed.empty())
    return Fail(QString::fromStdString(failed));
  QCoreApplication application(argc, argv);
  const bool quick = application.arguments().contains(QStringLiteral("--quick"));

  QTemporaryDir folder;
  Desktop desktop;
  if (const QString failed = desktop.Start(); !failed.isEmpty()) return Fail(failed);
  const Plan plan = quick ? Plan::Quick() : Plan::Full();
  Figures figures(desktop, plan, BuiltPrograms(), folder.path());
  try {
    figures.StartUpAndMemory();
    figures.Idle();
    figures.Echo();
    figures.Clicks();
    figures.Animating();
    figures.Growth();
  } catch (const BenchFailure& failure) {
    folder.setAutoRemove(false);  // keep the subjects' logs for the reader
    return Fail(QString::fromStdString(failure.what()));
  }
  std::printf("Wirevane against its floors%s; every floor measured beside it in this run\n\n%s\n%s",
              quick ? " (quick run: short windows, few samples)" : "",
              qPrintable(FormatTable(figures.Rows())), qPrintable(figures.Comparison()));
  return 0;
}
