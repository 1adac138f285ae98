// SPDX-License-Identifier: MIT
#include "tray/QvIconFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTray, "wirevane.tray", QtWarningMsg)

QString QvIconFilePath(const QString& name) {
  return QvIconFilePath(name, QvInstalledDataFolder());
}

QString QvIconFilePath(const QString& name, const QString& installedFolder) {
  if (name.contains(u'/') || QFileInfo::exists(name)) return name;
  const QString installed = installedFolder + u'/' + name;
  if (!QFileInfo::exists(installed)) return name;
  qCDebug(lcTray) << name << "is not in the current folder: read from" << installed;
  return installed;
}

// Named after the program's file rather than its application name, which a program may change.
QString QvInstalledDataFolder() {
  const QFileInfo program(QCoreApplication::applicationFilePath());
  return QDir::cleanPath(program.path() + QStringLiteral("/../share/") + program.fileName());
}
