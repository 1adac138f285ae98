// SPDX-License-Identifier: MIT
#include "Table.h"

#include <algorithm>
#include <cmath>

namespace {

QString Number(double value) {
  if (std::isnan(value)) return QStringLiteral("-");
  const double size = std::fabs(value);
  return QString::number(value, 'f', size >= 100 ? 0 : size >= 10 ? 1 : size >= 1 ? 2 : 4);
}

struct Verdict {
  QString result;  // how the figure compares with its floor, when the target is relative
  QString target;
  bool met = true;
};

Verdict Judge(const Row& row) {
  switch (row.compare) {
    // A zero floor under a positive figure gives infinity, which misses every finite target; floor
    // 40 and figure 50 give 1.25.
    case Row::Compare::Ratio: {
      // Two figures of nothing are equal.
      const double ratio = row.floor > 0      ? row.wirevane / row.floor
                           : row.wirevane > 0 ? INFINITY
                                              : 1;
      return {"ratio " + QString::number(ratio, 'f', 2),
              "<= " + QString::number(row.target, 'f', 2), ratio <= row.target};
    }
    case Row::Compare::Difference: {
      // Figure 12.5 over floor 10 prints "+2.50 over the floor" and is met with a target of 2.5 or
      // more.
      const double over = row.wirevane - row.floor;
      return {(over >= 0 ? "+" : "") + Number(over) + " over the floor",
              "<= +" + Number(row.target), over <= row.target};
    }
    case Row::Compare::Within:
      // Judged against the target, not the floor, so no result text is shown.
      return {{},
              Number(row.target) + " +- " + Number(row.tolerance),
              std::fabs(row.wirevane - row.target) <= row.tolerance};
    case Row::Compare::Below:
      return {{}, "< " + Number(row.target), row.wirevane < row.target};
    // No target gives an empty verdict, so neither the target nor met or MISSED is printed.
    case Row::Compare::None:
      break;
  }
  return {};
}

}  // namespace

QString FormatTable(QList<Row> rows) {
  // Stable, so rows that share a figure keep the caller's order; figures compare as strings.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.figure < b.figure; });
  QString table;
  for (const Row& row : rows) {
    table += row.figure + "  " + row.measure + '\n';
    // Such a row shows only its reason: no values, verdict or detail.
    if (!row.notMeasured.isEmpty()) {
      table += "     not measured: " + row.notMeasured + '\n';
      continue;
    }
    const Verdict verdict = Judge(row);
    table += "     wirevane " + Number(row.wirevane) + "   floor " + Number(row.floor) + " (" +
             row.floorName + ')';
    if (!verdict.result.isEmpty()) table += "   " + verdict.result;
    if (!verdict.target.isEmpty())
      table += "   target " + verdict.target + (verdict.met ? "   met" : "   MISSED");
    table += '\n';
    if (!row.detail.isEmpty()) table += "     (" + row.detail + ")\n";
  }
  return table;
}
