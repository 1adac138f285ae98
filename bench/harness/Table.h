// SPDX-License-Identifier: MIT
// The figures of a run, each beside its floor, judged against its target and printed as a table.
#pragma once

#include <QList>
#include <QString>

struct Row {
  enum class Compare { Ratio, Difference, Within, Below, None };
  QString figure{};  // "1" .. "6"
  QString measure{};
  double wirevane = 0;  // Wirevane's figure, or its component's
  double floor = 0;
  QString floorName{};
  Compare compare = Compare::None;
  // The highest ratio or difference; the centre for Within; the bound for Below.
  double target = 0;
  double tolerance = 0;   // of Within
  QString detail{};       // the spread behind a median, and what else the run saw
  QString notMeasured{};  // why, when the figure could not be measured
};

// In the order of the figures.
QString FormatTable(QList<Row> rows);
