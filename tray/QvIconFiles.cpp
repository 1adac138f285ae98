// SPDX-License-Identifier: MIT
#include "QvIconFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString QvIconFilePath(const QString& name) {
  return QvIconFilePath(name, QvInstalledDataFolder());
}

QString QvIconFilePath(const QString& name, const QString& installedFolder) {
  if (name.contains(u'/') || QFileInfo::exists(name)) return name;
  const QString installed = installedFolder + u'/' + name;
  return QFileInfo::exists(installed) ? installed : name;
}

// Named after the program's file rather than its application name, which a program may change.
QString QvInstalledDataFolder() {
  const QFileInfo program(QCoreApplication::applicationFilePath());
  return QDir::cleanPath(program.path() + QStringLiteral("/../share/") + program.fileName());
}
