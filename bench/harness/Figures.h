// SPDX-License-Identifier: MIT
// The six figures, each measured beside its floor in the same run.
#pragma once

#include "Desktop.h"
#include "ProcessSample.h"
#include "Table.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <utility>

// How long and how often: the full run, or the brief one that only shows nothing has rotted.
struct Plan {
  std::chrono::milliseconds window;  // of the idle and the animating figures
  // Start-ups of each program: one varies by 10-20 ms on a two-core machine, more than the gap
  // it is there to show, so the median needs many.
  int launches;
  int echoes;
  int clicks;                        // on each icon
  std::chrono::milliseconds growth;  // of the memory growth figure, after the animating one
  static Plan Full() { return {std::chrono::seconds(60), 21, 20, 10, std::chrono::minutes(10)}; }
  static Plan Quick() { return {std::chrono::seconds(3), 2, 3, 3, std::chrono::seconds(5)}; }
};

struct Programs {
  QString bareTray;    // the floor: a bare Qt tray program
  QString clickProbe;  // a form holding the tray icon component
  QString echoProbe;   // the ping component's echo
  QString stillIcon;   // the picture of the floor's still icon
  QString framesDir;   // Smiley1.ico .. Smiley4.ico
  QString wirevane;    // empty while the program is not built
};

// The harness cannot go on: a subject did not start, dock or answer.
class BenchFailure : public std::runtime_error {
 public:
  explicit BenchFailure(const QString& why) : std::runtime_error(why.toStdString()) {}
};

class Figures {
 public:
  // The folder takes the subjects' logs, their configuration folder and the animation frames.
  Figures(Desktop& desktop, const Plan& plan, const Programs& programs, const QString& folder);

  void StartUpAndMemory();  // figures 3 and 4
  void Idle();              // figure 1
  void Animating();         // figure 2; its programs go on animating for figure 7
  void Growth();            // figure 7, with what ping -i 5 costs beside it
  void Echo();              // figure 5
  void Clicks();            // figure 6

  const QList<Row>& Rows() const { return rows_; }
  // What ping -i 5 costs, to be read after the table; empty before Growth.
  const QString& Comparison() const { return comparison_; }

 private:
  // The programs started, docked and measured again and again.
  enum class Launched { Floor, TextFloor, Wirevane };
  struct Launch {
    double readyMs;
    double residentMiB;
  };
  std::unique_ptr<Subject> Start(const QString& name, const QString& program,
                                 const QStringList& arguments, Desktop::Docked* docked);
  // The bare Qt tray program, with options as it takes them.
  std::unique_ptr<Subject> StartFloor(const QString& name, const QStringList& options,
                                      Desktop::Docked* docked);
  std::unique_ptr<Subject> StartWirevane(Desktop::Docked* docked);
  Launch LaunchOnce(Launched which);
  void PingCost();
  QList<double> ClickLatencies(Subject& subject, XWindow icon, const QString& word);
  // A figure and what it measures.
  using Measure = std::pair<QString, QString>;
  // False, with a row for each measure saying so, when the program is not built.
  bool WirevaneBuilt(const QList<Measure>& measures);

  Desktop& desktop_;
  Plan plan_;
  Programs programs_;
  QString folder_;
  QList<Row> rows_;
  // The programs of figure 2, animating until figure 7 is measured.
  struct Animation {
    std::unique_ptr<Subject> wirevane, floor, reloading;
    Cost wirevaneCost;
  } animating_;
  QString comparison_;
};
