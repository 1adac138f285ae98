// SPDX-License-Identifier: MIT
#include "tray/QvIconFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTray, "wirevane.tray", QtWarningMsg)

namespace {

bool TakenAsNamed(const QString& name) {
  return name.contains(u'/') || QFileInfo::exists(name);
}

QString InstalledOrAsNamed(const QString& name, const QString& installedFolder) {
  const QString installed = installedFolder + u'/' + name;
  if (!QFileInfo::exists(installed)) return name;
  qCDebug(lcTray) << name << "is not in the current folder: read from" << installed;
  return installed;
}

}  // namespace

// An animation asks at every frame: the installed folder is looked for only when the current
// folder lacks the file, and worked out once, since the program's file stays where it is.
QString QvIconFilePath(const QString& name) {
  if (TakenAsNamed(name)) return name;
  static const QString installedFolder = QvInstalledDataFolder();
  return InstalledOrAsNamed(name, installedFolder);
}

QString QvIconFilePath(const QString& name, const QString& installedFolder) {
  return TakenAsNamed(name) ? name : InstalledOrAsNamed(name, installedFolder);
}

// Named after the program's file rather than its application name, which a program may change.
QString QvInstalledDataFolder() {
  const QFileInfo program(QCoreApplication::applicationFilePath());
  return QDir::cleanPath(program.path() + QStringLiteral("/../share/") + program.fileName());
}
