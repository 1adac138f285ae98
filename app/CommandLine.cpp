// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace {

// Qt reads these from the command line when the application object is made (QGuiApplication's
// own, those of its X11 backend, QApplication's). Declared here, hidden from the help, only so
// that they are not refused as unknown.
struct QtOption {
  const char* name;
  bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},      {"platformpluginpath", true},
    {"platformtheme", true}, {"plugin", true},
    {"qmljsdebugger", true}, {"qwindowgeometry", true},
    {"qwindowicon", true},   {"qwindowtitle", true},
    {"reverse", false},      {"session", true},
    {"display", true},       {"geometry", true},
    {"title", true},         {"icon", true},
    {"name", true},          {"visual", true},
    {"nograb", false},       {"dograb", false},
    {"style", true},         {"stylesheet", true},
    {"widgetcount", false},
};

// The manual page says the same, all but the pointer to itself: change them together.
const char* const kDescription =
    "Keeps an idle Internet connection from being dropped: while it is started, it\n"
    "pings one of seven fixed hosts every 5 to 30 seconds and shows the outcome as an\n"
    "icon in the notification area.";
const char* const kClosing =
    "\nQt's own options (-platform, -display, -style and others) are taken as well.\n"
    "\nSee wirevane(1) for where the interval and the animation frames are kept and\n"
    "how Wirevane gets permission to send ICMP.\n";

void AcceptQtOptions(QCommandLineParser& parser) {
  for (const QtOption& qt : kQtOptions) {
    QCommandLineOption option(QString::fromLatin1(qt.name));
    if (qt.takesValue) option.setValueName(QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
}

bool Write(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  return std::fputs(bytes.constData(), stream) >= 0 && std::fflush(stream) == 0;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const QString program = arguments.isEmpty() ? QStringLiteral("wirevane")
                                              : QFileInfo(arguments.constFirst()).fileName();

  QCommandLineParser parser;
  // Qt's options are single-dash words, as "-platform xcb".
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(QString::fromUtf8(kDescription));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and exit."));
  parser.addOption(help);
  parser.addOption(version);
  AcceptQtOptions(parser);

  QString refusal;
  if (!parser.parse(arguments))
    refusal = parser.errorText();
  else if (!parser.positionalArguments().isEmpty())
    refusal = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
  if (!refusal.isEmpty()) {
    Write(stderr, program + QStringLiteral(": ") + refusal +
                      QStringLiteral(" Try '%1 --help'.\n").arg(program));
    return 2;
  }

  QString answer;
  if (parser.isSet(help))
    // Without an application object the parser cannot know the program's name.
    answer = parser.helpText().replace(QLatin1String("<executable_name>"), program) +
             QString::fromUtf8(kClosing);
  else if (parser.isSet(version))
    answer = QStringLiteral("wirevane " WIREVANE_VERSION "\n");
  else
    return std::nullopt;
  return Write(stdout, answer) ? 0 : 1;
}
