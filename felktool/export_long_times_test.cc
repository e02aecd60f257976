// felktool export of an oral study sampled over millions of hours: the peak is the curve's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/scratch_dir.h"
#include "felktool/tool_main.h"

namespace felk::tool {
namespace {

TEST(ExportLongTimesTest, PeakOfAStudyInMillionsOfHours) {
  ScratchDir dir("export_long_times");
  // One-compartment absorption, ke = 0.1 and ka = 1.5 per 400,000 h: the peak is at
  // ln(15) / 1.4 x 400,000 h = 773,700 h; the last time is 9.6e6 h.
  constexpr double kScale = 4e5;
  std::string csv = "ID,TIME,CONC,DOSE\n";
  for (int id = 1; id <= 3; ++id) {
    for (double t : {0.25, 0.5, 1.0, 2.0, 4.0, 6.0, 8.0, 12.0, 24.0}) {
      const double c = 10 * (std::exp(-0.1 * t) - std::exp(-1.5 * t)) * (1 + 0.05 * id);
      std::ostringstream row;
      row << id << "," << t * kScale << "," << c << ",100\n";
      csv += row.str();
    }
  }
  std::ofstream("long.csv") << csv;
  std::ostringstream out, err;
  ASSERT_EQ(RunTool({"import", "long.csv", "--name", "LONG", "--route", "oral"}, out, err), 0)
      << err.str();
  ASSERT_EQ(RunTool({"compute", "LONG", "--batch", "9/2"}, out, err), 0) << err.str();
  std::ostringstream exported;
  ASSERT_EQ(RunTool({"export", "LONG", "--format", "csv"}, exported, err), 0) << err.str();

  // Every subject's fitted peak lies near the curve's; rounding must not stop the search early.
  const std::string text = exported.str();
  int peaks = 0;
  for (std::size_t at = text.find("T (peak),h,"); at != std::string::npos;
       at = text.find("T (peak),h,", at + 1)) {
    const double peak = std::strtod(text.c_str() + at + 11, nullptr);
    EXPECT_NEAR(peak, 773700, 20000) << text.substr(at, 40);
    ++peaks;
  }
  EXPECT_EQ(peaks, 3) << text;
}

}  // namespace
}  // namespace felk::tool
