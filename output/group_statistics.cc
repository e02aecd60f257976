/*
 * Accumulates a count, a sum and a sum of squares for each table column, and derives the mean,
 * deviation and standard error from these when asked, without storing the values. The printing
 * routine calls the three getters through one table of rows, and a getter's false result becomes a
 * blank cell.
 */
#include "output/group_statistics.h"

#include <cmath>

#include "study_files/number_text.h"

namespace felk {

void GroupStatistics::Add(int column, float value) {
  // Columns start at 1, so element 0 of the arrays stays unused. A value that is not finite would
  // spoil the sums for good and is not counted.
  if (column < 1 || column > kMaxStatisticsColumns || !std::isfinite(value)) return;
  ++count_[column];
  sum_[column] += value;
  sum_squares_[column] += double(value) * value;
}

bool GroupStatistics::Mean(int column, float& value) const {
  if (count_[column] < 1) return false;
  value = static_cast<float>(sum_[column] / count_[column]);
  return true;
}

bool GroupStatistics::StdDev(int column, float& value) const {
  const int n = count_[column];
  if (n < 2) return false;
  // Sample variance with n - 1: for 10, 12 and 14 it is (440 - 36 x 36 / 3) / 2 = 4, a deviation
  // of 2.
  double variance = (sum_squares_[column] - sum_[column] * sum_[column] / n) / (n - 1);
  // Equal values can leave a rounding residue below zero.
  if (variance < 0) variance = 0;
  value = static_cast<float>(std::sqrt(variance));
  return std::isfinite(value);
}

bool GroupStatistics::StdError(int column, float& value) const {
  float sd = 0;
  // Also covers the count, since StdDev fails below two values.
  if (!StdDev(column, sd)) return false;
  value = sd / std::sqrt(static_cast<float>(count_[column]));
  return true;
}

std::string StatisticsValueText(float value) {
  if (value < 99999.0f) return PictureNumber(" #####.####", value);
  if (value > 99999.0f) return PictureNumber(" #.####^^^^", value);
  return "";
}

void PrintGroupStatisticsRows(Platform& platform, const GroupStatistics& stats,
                              const std::vector<int>& print_columns) {
  using Getter = bool (GroupStatistics::*)(int, float&) const;
  struct Row {
    const char* label;
    Getter get;
  };
  static const Row rows[] = {{"Mean", &GroupStatistics::Mean},
                             {"S.D.", &GroupStatistics::StdDev},
                             {"S.E.", &GroupStatistics::StdError}};
  Printer& lp = platform.Lp();
  for (const Row& row : rows) {
    lp.Tab(2);
    lp.Print(PictureString(6, std::string(row.label).substr(0, 4)));
    for (std::size_t k = 0; k < print_columns.size(); ++k) {
      float value = 0;
      // Skipping is enough to keep the columns aligned, because each printed value tabs to its own
      // position.
      if (!(stats.*row.get)(static_cast<int>(k) + 1, value)) continue;
      lp.Tab(print_columns[k]);
      lp.Print(StatisticsValueText(value));
    }
    lp.EndLine();
  }
}

}  // namespace felk
