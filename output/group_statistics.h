// Mean, standard deviation and standard error of the columns of a group's table (batch
// parameter tables, subject moment table), and the three rows that print them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace felk {

constexpr int kMaxStatisticsColumns = 12;

class GroupStatistics {
 public:
  void Clear() { *this = GroupStatistics(); }
  void Add(int column, float value);  // column 1..kMaxStatisticsColumns
  int Count(int column) const { return count_[column]; }
  // false when undefined: no value (mean), fewer than two values (S.D., S.E.).
  bool Mean(int column, float& value) const;
  bool StdDev(int column, float& value) const;
  bool StdError(int column, float& value) const;

 private:
  std::array<int, kMaxStatisticsColumns + 1> count_{};
  std::array<double, kMaxStatisticsColumns + 1> sum_{};
  std::array<double, kMaxStatisticsColumns + 1> sum_squares_{};
};

// A statistics value: " #####.####" below 99999, " #.####^^^^" above, nothing at 99999.
std::string StatisticsValueText(float value);

// The "Mean", "S.D." and "S.E." rows: label at print column 2 (6-character string format),
// value of columns[k] (statistics column k + 1) at print column print_columns[k]. Undefined
// values leave their cell blank.
void PrintGroupStatisticsRows(Platform& platform, const GroupStatistics& stats,
                              const std::vector<int>& print_columns);

}  // namespace felk
