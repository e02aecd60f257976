#include "output/plot_axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testing/curve_fixture.h"
#include "platform/font8x8.h"
#include "output/record_plot.h"
#include "testing/test_console.h"

namespace felk {
namespace {

using namespace testing_fixture;

std::vector<std::string> LinearLabels(const LinearAxis& axis, std::size_t cut) {
  std::vector<std::string> labels;
  for (int i = 0; i <= axis.Intervals; ++i)
    labels.push_back(TickLabel(static_cast<float>(i) * axis.Step, cut));
  return labels;
}

TEST(PlotAxesTest, NormalConcentrationAxis) {
  const LinearAxis axis = MakeLinearAxis(37.5f);
  EXPECT_FLOAT_EQ(axis.Step, 10);
  EXPECT_FLOAT_EQ(axis.Top, 40);
  EXPECT_EQ(axis.Intervals, 4);
  EXPECT_EQ(LinearLabels(axis, 6), (std::vector<std::string>{" 0", " 10", " 20", " 30", " 40"}));
}

TEST(PlotAxesTest, LogarithmicAxisInWholeDecades) {
  const LogAxis axis = MakeLogAxis(37.5f, 0.42f);
  EXPECT_FLOAT_EQ(axis.Top, 100);
  EXPECT_FLOAT_EQ(axis.Bottom, 0.1f);
  EXPECT_EQ(axis.Decades, 3);
  std::vector<std::string> labels;
  for (int i = 0; i <= axis.Decades; ++i) labels.push_back(TickLabel(DecadeValue(axis, i)));
  EXPECT_EQ(labels, (std::vector<std::string>{" .1", " 1", " 10", " 100"}));
}

TEST(PlotAxesTest, TimeAxis) {
  struct Case {
    float tmax, step, end;
    int intervals;
    std::vector<std::string> labels;  // first 4 characters
  };
  const std::vector<Case> cases = {
      {24, 6, 30, 5, {" 0", " 6", " 12", " 18", " 24", " 30"}},
      {7,
       0.6f,
       7.2f,
       12,
       {" 0", " .6", " 1.2", " 1.8", " 2.4", " 3", " 3.6", " 4.2", " 4.8", " 5.4", " 6", " 6.6",
        " 7.2"}},
      // A whole multiple of the step still gets one step more.
      {6, 0.6f, 6.6f, 11, {}},
  };
  for (const Case& c : cases) {
    const TimeAxis axis = MakeTimeAxis(c.tmax);
    EXPECT_NEAR(axis.Step, c.step, 1e-6) << c.tmax;
    EXPECT_NEAR(axis.End, c.end, 1e-5) << c.tmax;
    EXPECT_EQ(axis.Intervals, c.intervals) << c.tmax;
    if (c.labels.empty()) continue;
    std::vector<std::string> labels;
    for (int j = 0; j <= axis.Intervals; ++j)
      labels.push_back(TickLabel(static_cast<float>(j) * axis.Step, 4));
    EXPECT_EQ(labels, c.labels) << c.tmax;
  }
}

TEST(PlotAxesTest, ResidualAxis) {
  const ResidualAxis axis = MakeResidualAxis(0.034f);
  EXPECT_EQ(axis.Top, 4);
  EXPECT_FLOAT_EQ(axis.Scale, 100);
  EXPECT_EQ(TickLabel(axis.Scale), " 100");
  std::vector<std::string> labels;
  for (int k = 0; k <= 5; ++k) labels.push_back(TickLabel(static_cast<float>(k * axis.Top) / 5, 6));
  EXPECT_EQ(labels, (std::vector<std::string>{" 0", " .8", " 1.6", " 2.4", " 3.2", " 4"}));
  // A perfect fit has no residual scale of its own: the unit scale, points on the zero line.
  const ResidualAxis flat = MakeResidualAxis(0);
  EXPECT_EQ(flat.Top, 1);
  EXPECT_FLOAT_EQ(flat.Scale, 1);
}

TEST(PlotAxesTest, RangesWithoutAPositiveMaximumGetAUnitAxis) {
  for (float bad : {0.0f, -3.0f, NAN, INFINITY}) {
    EXPECT_FLOAT_EQ(MakeLinearAxis(bad).Top, 2) << bad;
    EXPECT_EQ(MakeLogAxis(bad, bad).Decades, 1) << bad;
    EXPECT_EQ(MakeTimeAxis(bad).Intervals, 2) << bad;
  }
}

bool HasGlyph(const Bitmap& pixels, int x, int y, unsigned char code) {
  const auto& rows = FontGlyph(code);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      if (static_cast<bool>(pixels[y + r][x + c]) != static_cast<bool>((rows[r] >> (7 - c)) & 1))
        return false;
  return true;
}

// Observations up to 37.5 at times up to 24: the plot's ticks and labels on the bitmap.
TEST(PlotAxesTest, RecordPlotTicksAndLabelsOnTheBitmap) {
  ScratchDir dir("curve_plot_axes");
  StudyPlan plan;
  plan.curves = {Curve{{{1, 37.5f}, {4, 20}, {12, 5}, {24, 0.42f}}}};
  plan.results = {{1, FitRecord(1, 1, {40, 0.18f})}};
  OutputStudy study = WriteStudy(plan);
  Select(study, 1);
  for (bool log_scale : {false, true}) {
    Bitmap pixels{};
    RunScripted(
        [&](Platform& p) {
          DrawRecordPlot(p, study, log_scale);
          pixels = p.Pixels();
          return 0;
        },
        "felkout", "");
    // Time ticks every 108 pixels from x = 80 (tstep 6 of Tend 30 over 540 pixels).
    for (int j = 0; j <= 5; ++j) {
      for (int y = 164; y <= 167; ++y) EXPECT_TRUE(pixels[y][80 + 108 * j]) << j << " " << y;
    }
    const int label_y = log_scale ? 169 : 172;
    // " 12" at 296 - 12: the blank, then "1" at 292 and "2" at 300.
    EXPECT_TRUE(HasGlyph(pixels, 292, label_y, '1'));
    EXPECT_TRUE(HasGlyph(pixels, 300, label_y, '2'));
    // Concentration ticks: four intervals (normal, from the first interval up) or three
    // decades (logarithmic, from the bottom decade up) over 150 pixels.
    const std::vector<int> tick_rows =
        log_scale ? std::vector<int>{163, 113, 63, 13} : std::vector<int>{126, 88, 51, 13};
    for (int y : tick_rows) {
      for (int x = 75; x <= 80; ++x) EXPECT_TRUE(pixels[y][x]) << x << " " << y;
    }
    if (!log_scale) {
      for (int x = 75; x <= 79; ++x) EXPECT_FALSE(pixels[163][x]) << x;
    }
    if (!log_scale) {
      // " 10" from x = 48 - 12 at y = 159 - 37.5.
      EXPECT_TRUE(HasGlyph(pixels, 44, 122, '1'));
      EXPECT_TRUE(HasGlyph(pixels, 52, 122, '0'));
    } else {
      // " .1" at the bottom decade, y = 159.
      EXPECT_TRUE(HasGlyph(pixels, 44, 159, '.'));
      EXPECT_TRUE(HasGlyph(pixels, 52, 159, '1'));
    }
  }
}

}  // namespace
}  // namespace felk
