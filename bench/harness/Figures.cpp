// SPDX-License-Identifier: MIT
#include "Figures.h"

#include "ProcessSample.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

// The same four names that the main window's tray animation reads from its current folder; the
// constructor copies them into the run's folder, and the animating floors are given them too.
const QStringList FrameNames{"Smiley1.ico", "Smiley2.ico", "Smiley3.ico", "Smiley4.ico"};
const QString BareFloor = QStringLiteral("bare Qt tray program");
const QString TextFloor =
    QStringLiteral("bare Qt tray program whose window shows one line of text");

// Time for a program to finish what it does after its icon docked, before it is measured.
constexpr auto Settle = 1s;
// Longest wait for an icon to dock.
constexpr auto DockLimit = 20s;
// Clicks are this far apart, so that no two make a double click and a waited click is done.
constexpr auto ClickSpacing = 1200ms;

void Progress(const QString& line) {
  std::fprintf(stderr, "bench: %s\n", qPrintable(line));
}

// Zero or negative spans, as from a deadline already passed, return at once instead of being cast
// to a huge unsigned wait.
void Sleep(std::chrono::milliseconds span) {
  if (span.count() > 0) QThread::msleep(static_cast<unsigned long>(span.count()));
}

// Takes a copy, so sorting leaves the caller's list as it was; an empty list gives NaN. For {3, 1,
// 2} the middle of {1, 2, 3} is 2; for {4, 1, 3, 2} it is (2 + 3) / 2 = 2.5.
double Median(QList<double> values) {
  if (values.isEmpty()) return std::nan("");
  std::sort(values.begin(), values.end());
  const qsizetype middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// For {2.5, 1.0, 3.5} with one decimal this gives "3 values from 1.0 to 3.5".
QString Range(const QList<double>& values, int decimals) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return QStringLiteral("%1 values from %2 to %3")
      .arg(values.size())
      .arg(*low, 0, 'f', decimals)
      .arg(*high, 0, 'f', decimals);
}

double Milliseconds(Clock::duration span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

// 30000 ms gives "30" and 1500 ms gives "1.5".
QString Seconds(std::chrono::milliseconds span) {
  return QString::number(static_cast<double>(span.count()) / 1000.0);
}

// Echo requests this network namespace has answered so far (all of them went to its loopback).
qint64 AnsweredEchoes() {
  // Each column is found by name: the first "Icmp: " line names the columns and the second holds
  // the counts, both split after the same prefix so their indices line up. The space after the
  // colon keeps "IcmpMsg:" lines out. OutEchoReps counts the replies this namespace sent, one for
  // each request answered. The result is -1 when the file cannot be read, has no such column or
  // has too few counts.
  QFile snmp(QStringLiteral("/proc/net/snmp"));
  if (!snmp.open(QIODevice::ReadOnly)) return -1;
  QList<QByteArray> names;  // the first "Icmp:" line names the columns of the second
  for (const QByteArray& line : snmp.readAll().split('\n')) {
    if (!line.startsWith("Icmp: ")) continue;
    const QList<QByteArray> fields = line.mid(6).split(' ');
    if (names.isEmpty()) {
      names = fields;
      continue;
    }
    const qsizetype column = names.indexOf("OutEchoReps");
    return column >= 0 && column < fields.size() ? fields[column].toLongLong() : -1;
  }
  return -1;
}

// This and Resident throw, ending the figure, when the process has already ended.
ProcessSample Sample(const Subject& subject) {
  const std::optional<ProcessSample> sample = SampleProcess(subject.Pid());
  if (!sample) throw BenchFailure(subject.Name() + " is gone");
  return *sample;
}

qint64 Resident(const Subject& subject) {
  const std::optional<qint64> resident = ResidentKiB(subject.Pid());
  if (!resident) throw BenchFailure(subject.Name() + " is gone");
  return *resident;
}

// The threads behind a cost, and those whose last moments it could not see.
QString Threads(const Cost& cost) {
  // For 5 threads with 2 ended this gives "5 (and 2 that ended in the window, uncounted)"; with
  // none ended it gives just "5".
  QString text = QString::number(cost.threads);
  if (cost.endedThreads > 0)
    text += QStringLiteral(" (and %1 that ended in the window, uncounted)").arg(cost.endedThreads);
  return text;
}

// What each of the subjects, running side by side, costs over the window.
QList<Cost> MeasureWindow(const QList<const Subject*>& subjects, std::chrono::milliseconds window) {
  // Every subject is sampled before a single sleep and again after it, so all of them share one
  // window; the costs come back in the order of subjects.
  QList<ProcessSample> before;
  for (const Subject* subject : subjects) before << Sample(*subject);
  Sleep(window);
  QList<Cost> costs;
  for (qsizetype i = 0; i < subjects.size(); ++i) costs << Between(before[i], Sample(*subjects[i]));
  return costs;
}

}  // namespace

// QFile::copy does not overwrite, so frames already in the folder stay as they are. Every subject
// started here is given the config subfolder as its configuration folder.
Figures::Figures(Desktop& desktop, const Plan& plan, const Programs& programs,
                 const QString& folder)
    : desktop_(desktop), plan_(plan), programs_(programs), folder_(folder) {
  // Wirevane reads its animation frames from its current folder.
  for (const QString& name : FrameNames)
    QFile::copy(QDir(programs.framesDir).filePath(name), QDir(folder).filePath(name));
  QDir(folder).mkpath(QStringLiteral("config"));
}

std::unique_ptr<Subject> Figures::Start(const QString& name, const QString& program,
                                        const QStringList& arguments, Desktop::Docked* docked) {
  // Called before the subject exists, so ExpectDock cannot drain away any of the new subject's own
  // events.
  desktop_.ExpectDock();
  auto subject = std::make_unique<Subject>(
      name, program, arguments, desktop_.Environment(QDir(folder_).filePath("config")), folder_);
  const std::optional<Desktop::Docked> dock =
      desktop_.WaitForDock(subject->Pid(), Clock::now() + DockLimit);
  if (!dock)
    throw BenchFailure(name + " did not dock in the tray; its messages are in " +
                       subject->LogFile());
  *docked = *dock;
  return subject;
}

std::unique_ptr<Subject> Figures::StartFloor(const QString& name, const QStringList& options,
                                             Desktop::Docked* docked) {
  // The still icon always comes first and the options after it, because the bare tray program
  // takes its icon from its first argument.
  return Start(name, programs_.bareTray, QStringList{programs_.stillIcon} + options, docked);
}

std::unique_ptr<Subject> Figures::StartWirevane(Desktop::Docked* docked) {
  return Start(QStringLiteral("wirevane"), programs_.wirevane, {}, docked);
}

// With no program path, each of the figure's rows is recorded as not measured and the caller skips
// the figure; the floors are not run either.
bool Figures::WirevaneBuilt(const QList<Measure>& measures) {
  if (!programs_.wirevane.isEmpty()) return true;
  for (const auto& [figure, measure] : measures)
    rows_ << Row{.figure = figure,
                 .measure = measure,
                 .notMeasured = QStringLiteral("the program is not built yet")};
  return false;
}

// Start has already waited for the dock, and this waits for the window too. Ready is the later of
// the two, counted from the subject's start: a dock heard at 300 ms and a window at 250 ms give
// 300 ms. The resident memory is read after a further Settle and given in MiB (KiB / 1024).
Figures::Launch Figures::LaunchOnce(Launched which) {
  Desktop::Docked docked;
  const std::unique_ptr<Subject> subject =
      which == Launched::Wirevane ? StartWirevane(&docked)
      : which == Launched::Floor  ? StartFloor(QStringLiteral("floor"), {}, &docked)
                                  : StartFloor(QStringLiteral("text-floor"), {"--text"}, &docked);
  // Both programs show a window and dock an icon, in either order: start-up ends with both.
  const std::optional<Clock::time_point> shown =
      desktop_.WaitForWindow(subject->Pid(), Clock::now() + DockLimit);
  if (!shown) throw BenchFailure(subject->Name() + " showed no window of its own");
  const double readyMs = Milliseconds(std::max(docked.at, *shown) - subject->Started());
  Sleep(Settle);
  const std::optional<qint64> resident = ResidentKiB(subject->Pid());
  if (!resident) throw BenchFailure(subject->Name() + " ended after start-up");
  return {readyMs, static_cast<double>(*resident) / 1024.0};
}

void Figures::StartUpAndMemory() {
  const QString memory = QStringLiteral("resident memory after start-up, MiB (median)");
  const QString startUp =
      QStringLiteral("exec to window shown and icon docked in the tray, ms (median)");
  if (!WirevaneBuilt({{"3", memory}, {"4", startUp}})) return;
  Progress(QStringLiteral("start-up and memory: %1 launches of each").arg(plan_.launches));
  QMap<Launched, QList<double>> ready, resident;
  QList<Launched> order{Launched::Floor, Launched::TextFloor, Launched::Wirevane};
  for (int launch = 0; launch < plan_.launches; ++launch) {
    // Turning the order round each time spreads the machine's moods over all three.
    std::rotate(order.begin(), order.begin() + 1, order.end());
    for (const Launched which : order) {
      const Launch measured = LaunchOnce(which);
      ready[which] << measured.readyMs;
      resident[which] << measured.residentMiB;
    }
  }
  // Showing text at all loads fonts and shapes text, which the bare floor never does; Wirevane's
  // window shows text, so the floor showing one line of it is the one to compare with.
  const auto detail = [](const QMap<Launched, QList<double>>& values, int decimals) {
    return QStringLiteral("Wirevane %1; floor %2; the bare floor: %3, median %4")
        .arg(Range(values[Launched::Wirevane], decimals),
             Range(values[Launched::TextFloor], decimals), Range(values[Launched::Floor], decimals),
             QString::number(Median(values[Launched::Floor]), 'f', decimals));
  };
  // Both rows set the program's median against the text floor's; the bare floor's figures go only
  // into the detail.
  rows_ << Row{.figure = "3",
               .measure = memory,
               .wirevane = Median(resident[Launched::Wirevane]),
               .floor = Median(resident[Launched::TextFloor]),
               .floorName = TextFloor,
               .compare = Row::Compare::Ratio,
               .target = 1.15,
               .detail = detail(resident, 1)};
  rows_ << Row{.figure = "4",
               .measure = startUp,
               .wirevane = Median(ready[Launched::Wirevane]),
               .floor = Median(ready[Launched::TextFloor]),
               .floorName = TextFloor,
               .compare = Row::Compare::Ratio,
               .target = 1.1,
               .detail = detail(ready, 0)};
}

void Figures::Idle() {
  const QString seconds = Seconds(plan_.window);
  const QString cpu = "idle while stopped, CPU seconds in " + seconds + " s";
  const QString wakeUps = "idle while stopped, wake-ups in " + seconds + " s";
  if (!WirevaneBuilt({{"1", cpu}, {"1", wakeUps}})) return;
  Progress("idle: both programs side by side for " + seconds + " s");
  Desktop::Docked floorIcon, wirevaneIcon;
  const std::unique_ptr<Subject> floor = StartFloor(QStringLiteral("floor"), {}, &floorIcon);
  const std::unique_ptr<Subject> wirevane = StartWirevane(&wirevaneIcon);
  Sleep(2 * Settle);
  // Neither program is clicked, so this measures the stopped state; the program is listed first,
  // so its cost is cost[0].
  const QList<Cost> cost = MeasureWindow({wirevane.get(), floor.get()}, plan_.window);
  const Cost& wirevaneCost = cost[0];
  const Cost& floorCost = cost[1];
  rows_ << Row{.figure = "1",
               .measure = cpu,
               .wirevane = wirevaneCost.cpuSeconds,
               .floor = floorCost.cpuSeconds,
               .floorName = BareFloor,
               .compare = Row::Compare::Ratio,
               .target = 1.0};
  // The process's context switches stand for its wake-ups.
  rows_ << Row{
      .figure = "1",
      .measure = wakeUps,
      .wirevane = static_cast<double>(wirevaneCost.switches),
      .floor = static_cast<double>(floorCost.switches),
      .floorName = BareFloor,
      .compare = Row::Compare::Ratio,
      .target = 1.0,
      .detail = "threads: Wirevane " + Threads(wirevaneCost) + ", floor " + Threads(floorCost)};
}

// Leaves its three subjects running in animating_, together with the program's cost, for Growth
// and PingCost to go on with; Growth must therefore come after it.
void Figures::Animating() {
  const QString seconds = Seconds(plan_.window);
  const QString cpu = "started, answered, animating: CPU seconds in " + seconds + " s";
  if (!WirevaneBuilt({{"2", cpu}})) return;
  Progress("animating: Start clicked, waiting for the first answered echo, then " + seconds +
           " s side by side");
  QStringList frames;
  for (const QString& frame : FrameNames) frames << QDir(folder_).filePath(frame);
  Desktop::Docked floorIcon, reloadIcon, wirevaneIcon;
  animating_.floor =
      StartFloor(QStringLiteral("floor"), QStringList{"--animate"} + frames, &floorIcon);
  animating_.reloading =
      StartFloor(QStringLiteral("reload-floor"), QStringList{"--reload"} + frames, &reloadIcon);
  animating_.wirevane = StartWirevane(&wirevaneIcon);
  Sleep(Settle);
  const qint64 answeredBefore = AnsweredEchoes();
  const Clock::time_point clicked = desktop_.Click(wirevaneIcon.icon);  // a left click starts it
  // The first echo goes one full interval (10 s unless changed) after Start.
  while (AnsweredEchoes() == answeredBefore) {
    // An unreadable counter gives -1 both before and after the click, so the wait also ends here.
    if (Clock::now() - clicked > 40s)
      throw BenchFailure(
          QStringLiteral("Wirevane sent no echo to its ring within 40 s of the click on Start"));
    Sleep(50ms);
  }
  // Measured from the click to the first sighting of a new answer, accurate to within the 50 ms
  // polling.
  const double firstEchoS = Milliseconds(Clock::now() - clicked) / 1000.0;
  Sleep(Settle);
  // Counted after the first echo and a Settle, so the echoes counted in the window are those the
  // running program sent.
  const qint64 answeredAtStart = AnsweredEchoes();
  const QList<Cost> cost =
      MeasureWindow({animating_.wirevane.get(), animating_.floor.get(), animating_.reloading.get()},
                    plan_.window);
  animating_.wirevaneCost = cost[0];
  const Cost& wirevaneCost = cost[0];
  const Cost& floorCost = cost[1];
  const Cost& reloadCost = cost[2];
  // Set against the floor that reads its frames once; the next row sets the same cost against the
  // floor that reads them anew at every step, as the program's tray does.
  rows_ << Row{.figure = "2",
               .measure = cpu,
               .wirevane = wirevaneCost.cpuSeconds,
               .floor = floorCost.cpuSeconds,
               .floorName = QStringLiteral("Qt tray program animating 4 icons at 10/s"),
               .compare = Row::Compare::Ratio,
               .target = 1.2,
               .detail = QStringLiteral("first echo %1 s after the click; %2 echoes answered in "
                                        "the window; wake-ups: Wirevane %3, floor %4; threads: "
                                        "Wirevane %5, floor %6")
                             .arg(firstEchoS, 0, 'f', 1)
                             .arg(AnsweredEchoes() - answeredAtStart)
                             .arg(wirevaneCost.switches)
                             .arg(floorCost.switches)
                             .arg(Threads(wirevaneCost), Threads(floorCost))};
  rows_ << Row{.figure = "2",
               .measure = cpu + ", against a floor reading each frame from its file",
               .wirevane = wirevaneCost.cpuSeconds,
               .floor = reloadCost.cpuSeconds,
               .floorName = QStringLiteral("the same reading each frame from its file at every "
                                           "step"),
               .compare = Row::Compare::Ratio,
               .target = 1.0};
}

void Figures::Growth() {
  const QString span = Seconds(plan_.growth);
  const QString measure = "animating: resident memory growth over the " + span +
                          " s after the first " + Seconds(plan_.window) + " s, MiB";
  if (!WirevaneBuilt({{"7", measure}})) return;
  // Growth needs the animating subjects that Animating leaves behind.
  if (!animating_.wirevane) throw BenchFailure(QStringLiteral("nothing animates"));
  Progress("memory growth: the animation of figure 2 goes on for " + span +
           " s; meanwhile what ping -i 5 costs");
  // The end is fixed first, so the time PingCost takes falls inside the span instead of
  // lengthening it.
  const Clock::time_point end = Clock::now() + plan_.growth;
  const QList<Subject*> subjects{animating_.wirevane.get(), animating_.floor.get()};
  QList<qint64> first;
  for (Subject* subject : subjects) first << Resident(*subject);
  PingCost();
  QStringList path;  // Wirevane's resident memory along the way, a tenth of the span apart
  for (int tenth = 1; tenth <= 10; ++tenth) {
    // Each sample waits until one more tenth of the span has passed from its start: with a 600 s
    // span, tenth 3 samples at 180 s. A moment that PingCost has already passed is sampled at
    // once, because Sleep skips negative waits.
    Sleep(std::chrono::duration_cast<std::chrono::milliseconds>(
        end - plan_.growth * (10 - tenth) / 10 - Clock::now()));
    path << QString::number(static_cast<double>(Resident(*animating_.wirevane)) / 1024.0, 'f', 2);
  }
  QList<double> growthMiB;
  for (qsizetype i = 0; i < subjects.size(); ++i)
    growthMiB << static_cast<double>(Resident(*subjects[i]) - first[i]) / 1024.0;
  rows_ << Row{.figure = "7",
               .measure = measure,
               .wirevane = growthMiB[0],
               .floor = growthMiB[1],
               .floorName = QStringLiteral("Qt tray program animating 4 icons at 10/s"),
               .compare = Row::Compare::Below,
               .target = 0.5,
               .detail = QStringLiteral("Wirevane from %1 MiB, then every tenth of the span: %2")
                             .arg(static_cast<double>(first[0]) / 1024.0, 0, 'f', 2)
                             .arg(path.join(QStringLiteral(", ")))};
  // Releases the animating subjects; a later Growth would throw.
  animating_ = {};
}

// Runs inside Growth while the animation goes on. Its text goes to comparison_ rather than to a
// row, and it needs animating_.wirevaneCost from Animating.
void Figures::PingCost() {
  const QString seconds = Seconds(plan_.window);
  Subject ping(QStringLiteral("ping-i5"), QStringLiteral("ping"), {"-i", "5", "127.0.0.1"},
               desktop_.Environment(QDir(folder_).filePath("config")), folder_);
  // Its whole life is what it costs, start-up included.
  const Cost cost = MeasureWindow({&ping}, plan_.window).first();
  // Read after the window while ping -i 5 still runs, since without -c it keeps sending.
  const qint64 resident = Resident(ping);
  const Cost& wirevane = animating_.wirevaneCost;
  comparison_ = QStringLiteral(
                    "What keeping the link alive costs without a tray face: ping -i 5 127.0.0.1 "
                    "in this namespace, over %1 s: CPU %2 s, %3 wake-ups, resident memory %4 "
                    "MiB (Wirevane animating, figure 2: CPU %5 s, %6 wake-ups in %1 s, resident "
                    "memory %7 MiB)\n")
                    .arg(seconds)
                    .arg(cost.cpuSeconds, 0, 'f', 4)
                    .arg(cost.switches)
                    .arg(static_cast<double>(resident) / 1024.0, 0, 'f', 1)
                    .arg(wirevane.cpuSeconds, 0, 'f', 4)
                    .arg(wirevane.switches)
                    .arg(static_cast<double>(Resident(*animating_.wirevane)) / 1024.0, 0, 'f', 1);
}

void Figures::Echo() {
  const QString count = QString::number(plan_.echoes);
  Progress("loopback echo: " + count + " echoes of the ping component beside ping -c " + count);
  const QProcessEnvironment environment = desktop_.Environment(QDir(folder_).filePath("config"));
  Subject ping(QStringLiteral("ping"), QStringLiteral("ping"), {"-c", count, "127.0.0.1"},
               environment, folder_);
  // Every half second, a quarter second out of step with ping: the echoes never meet.
  Sleep(250ms);
  Subject probe(QStringLiteral("echo-probe"), programs_.echoProbe, {"127.0.0.1", count, "500"},
                environment, folder_);
  // The probe alternates its two kinds every 500 ms, so 2 × count cycles take count seconds, as
  // ping's one echo a second does; the extra 10 s is the margin. With 100 echoes the deadline is
  // 110 s.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(plan_.echoes + 10);

  QList<double> blockedUs, bareUs, reportedMs;
  for (const QByteArray& line : probe.WaitForEnd(deadline).split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    // Only answered echoes count, marked by a last field of 1; nanoseconds become microseconds.
    // Any echo left out makes a count short, and the check below then fails the figure.
    if (fields.value(0) == "echo" && fields.size() == 4 && fields[3] == "1") {
      blockedUs << fields[1].toDouble() / 1000.0;
      reportedMs << fields[2].toDouble();
    } else if (fields.value(0) == "bare" && fields.size() == 3 && fields[2] == "1") {
      bareUs << fields[1].toDouble() / 1000.0;
    }
  }
  if (blockedUs.size() != plan_.echoes || bareUs.size() != plan_.echoes)
    throw BenchFailure("an echo of 127.0.0.1 went unanswered; see " + probe.LogFile());
  QList<double> pingUs;
  // For example, time=0.045 ms becomes 45 us.
  static const QRegularExpression time(QStringLiteral("time=([0-9.]+) ms"));
  for (const QRegularExpressionMatch& match :
       time.globalMatch(QString::fromUtf8(ping.WaitForEnd(deadline))))
    pingUs << match.captured(1).toDouble() * 1000.0;
  if (pingUs.size() != plan_.echoes)
    throw BenchFailure("ping did not get every answer; see " + ping.LogFile());

  // The component's echo against a bare blocking socket echo timed the same way, each one cold
  // (half a second after the one before): what is left is what the component itself adds.
  rows_ << Row{.figure = "5",
               .measure = QStringLiteral("loopback echo: time Ping() holds the GUI thread, us "
                                         "(median)"),
               .wirevane = Median(blockedUs),
               .floor = Median(bareUs),
               .floorName = QStringLiteral("a bare blocking socket echo timed the same way"),
               .compare = Row::Compare::Difference,
               .target = 25,
               .detail = "component " + Range(blockedUs, 1) + "; bare socket echo " +
                         Range(bareUs, 1) +
                         QStringLiteral("; ping -c %1 127.0.0.1 reports an RTT of median %2 us, %3")
                             .arg(count)
                             .arg(Median(pingUs), 0, 'f', 1)
                             .arg(Range(pingUs, 1))};
  // No comparison or target is given for this row.
  rows_ << Row{.figure = "5",
               .measure = QStringLiteral("loopback echo: RTT the ping component reports, ms "
                                         "(median)"),
               .wirevane = Median(reportedMs),
               .floor = Median(pingUs) / 1000.0,
               .floorName = "ping -c " + count + " 127.0.0.1, its RTT",
               .detail = QStringLiteral("the component reports whole milliseconds")};
}

// The subject prints the monotonic clock in nanoseconds when it hears the click; read as this
// clock's time point, that gives the latency from the press. The wait lasts up to 3 s, and a
// missing report fails the figure.
QList<double> Figures::ClickLatencies(Subject& subject, XWindow icon, const QString& word) {
  QList<double> latencies;
  for (int click = 0; click < plan_.clicks; ++click) {
    const Clock::time_point pressed = desktop_.Click(icon);
    const std::optional<QList<qint64>> line = subject.WaitForLine(word, pressed + 3s);
    if (!line || line->isEmpty()) throw BenchFailure(subject.Name() + " did not report the click");
    const Clock::time_point reported{std::chrono::nanoseconds(line->first())};
    latencies << Milliseconds(reported - pressed);
    // The next press comes ClickSpacing after this press, however long the report took: a report
    // 300 ms after the press leaves about 900 ms to sleep.
    Sleep(std::chrono::duration_cast<std::chrono::milliseconds>(pressed + ClickSpacing -
                                                                Clock::now()));
  }
  return latencies;
}

void Figures::Clicks() {
  Progress(QStringLiteral("clicks: %1 on each icon").arg(plan_.clicks));
  // One icon at a time in the tray.
  const auto measure = [this](const QString& name, const QString& program,
                              const QStringList& arguments, const QString& word) {
    Desktop::Docked docked;
    const std::unique_ptr<Subject> subject = Start(name, program, arguments, &docked);
    Sleep(Settle);
    return ClickLatencies(*subject, docked.icon, word);
  };
  // The floor runs first, then the probe with an OnDblClick handler, then the probe without one;
  // each subject goes when the lambda returns, before the next one starts.
  const QList<double> floor = measure(QStringLiteral("click-floor"), programs_.bareTray,
                                      {programs_.stillIcon}, QStringLiteral("activated"));
  const QList<double> waited =
      measure(QStringLiteral("click-probe-dblclick"), programs_.clickProbe,
              {programs_.stillIcon, QStringLiteral("--dblclick")}, QStringLiteral("click"));
  const QList<double> direct = measure(QStringLiteral("click-probe"), programs_.clickProbe,
                                       {programs_.stillIcon}, QStringLiteral("click"));
  const QString floorName = QStringLiteral("press to QSystemTrayIcon::activated");
  rows_ << Row{.figure = "6",
               .measure = QStringLiteral("press to OnClick, with an OnDblClick handler, ms "
                                         "(median)"),
               .wirevane = Median(waited),
               .floor = Median(floor),
               .floorName = floorName,
               .compare = Row::Compare::Within,
               .target = 450,
               .tolerance = 20,
               .detail = Range(waited, 1)};
  rows_ << Row{.figure = "6",
               .measure = QStringLiteral("press to OnClick, without an OnDblClick handler, ms "
                                         "(median)"),
               .wirevane = Median(direct),
               .floor = Median(floor),
               .floorName = floorName,
               .compare = Row::Compare::Below,
               .target = 20,
               .detail = Range(direct, 1) + "; floor " + Range(floor, 1)};
}
