// SPDX-License-Identifier: MIT
// Where a frame named without a folder is found: the current folder first, then the program's
// installed data folder.
#include "fakes/QtPrinters.h"
#include "tray/QvIconFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

bool Touch(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly);
}

}  // namespace

TEST(QvIconFiles, ABareNameIsFoundInTheCurrentFolderFirstThenInTheInstalledOne) {
  QTemporaryDir current, installed;
  ASSERT_TRUE(Touch(current.filePath("Both.ico")) && Touch(installed.filePath("Both.ico")));
  ASSERT_TRUE(Touch(current.filePath("Here.ico")) && Touch(installed.filePath("There.ico")));
  ASSERT_TRUE(Touch(installed.filePath("Named.ico")));
  const QString before = QDir::currentPath();
  const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
  ASSERT_TRUE(QDir::setCurrent(current.path()));

  struct Case {
    QString name;
    QString path;
  };
  const Case cases[] = {
      {"Both.ico", "Both.ico"},
      {"Here.ico", "Here.ico"},
      {"There.ico", installed.filePath("There.ico")},
      {"Nowhere.ico", "Nowhere.ico"},  // opening it fails as a missing frame's open does
      {"./Named.ico", "./Named.ico"},  // a name with a folder is taken as it is
      {current.filePath("Named.ico"), current.filePath("Named.ico")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(QvIconFilePath(c.name, installed.path()), c.path);
  }
}
