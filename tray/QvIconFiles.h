// SPDX-License-Identifier: MIT
// Where an icon file named without a folder is found: in the current folder first, as the name
// says, then in the program's installed data folder, <bin>/../share/<program file name>. So a
// program started from any folder, and installed under any prefix, finds the files installed
// with it, while a file in the current folder still takes precedence.
#pragma once

#include <QString>

// The path to open for that name: a name with a folder in it, or found nowhere, as it is.
QString QvIconFilePath(const QString& name);
// The same, with the installed data folder given.
QString QvIconFilePath(const QString& name, const QString& installedFolder);

// The running program's installed data folder, <bin>/../share/<program file name>, whether it
// exists or not.
QString QvInstalledDataFolder();
