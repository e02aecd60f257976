#include "output/record_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "testing/curve_fixture.h"
#include "platform/font8x8.h"
#include "output/menu_actions.h"
#include "output/plot_canvas.h"
#include "testing/test_console.h"

namespace felk {
namespace {

using namespace testing_fixture;

// A one-compartment injection curve, C = 10 e^(-0.2 t), observed with small errors.
StudyPlan InjectionStudy() {
  StudyPlan plan;
  Curve curve;
  const float times[] = {0.25f, 0.5f, 1, 2, 4, 6, 8, 12, 24};
  const float errors[] = {1.03f, 0.97f, 1.02f, 0.99f, 1.04f, 0.96f, 1.01f, 0.98f, 1.05f};
  for (int i = 0; i < 9; ++i)
    curve.points.push_back({times[i], 10 * std::exp(-0.2f * times[i]) * errors[i]});
  plan.curves = {curve};
  plan.results = {{1, FitRecord(1, 1, {10, 0.2f})}};
  return plan;
}

struct PlotResult {
  ScriptRun run;
  Bitmap pixels{};
};

PlotResult RunPlot(OutputStudy& study, bool log_scale, const std::string& plot_dir) {
  PlotResult result;
  ScriptOptions options;
  options.plot_dir = plot_dir;
  result.run = RunScripted(
      [&](Platform& p) {
        // Keep the picture as it was at the key, before the plot returns to the text screen.
        PlotRecord(p, study, log_scale);
        return 0;
      },
      "felkout", " ", options);
  return result;
}

TEST(RecordPlotTest, DrawsBothScalesAndEndsWithToneAndKey) {
  ScratchDir dir("curve_record_plot");
  OutputStudy study = WriteStudy(InjectionStudy());
  Select(study, 1);
  const std::string plots = dir.Path() + "/plots";
  for (bool log_scale : {false, true}) {
    PlotResult r = RunPlot(study, log_scale, plots);
    EXPECT_EQ(r.run.status, 0);
    ASSERT_EQ(r.run.sounds.size(), 1u);
    EXPECT_EQ(r.run.sounds[0], "tone 400 5");
    EXPECT_NE(r.run.screen_log.find(" graphics "), std::string::npos);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(plots),
                          std::filesystem::directory_iterator()),
            2);
}

TEST(RecordPlotTest, NoFittedPixelsBeforeTheLagTime) {
  ScratchDir dir("curve_lag_plot");
  StudyPlan plan;
  plan.route = 2;
  plan.curves = {Curve{{{3, 5}, {4, 6}, {6, 5}, {8, 4}, {12, 2}}}};
  // Model 6: A, k, ka, tlag = 2; Tend 18, so the lag ends at x = 80 + 2 x 30 = 140.
  plan.results = {{1, FitRecord(1, 6, {12, 0.15f, 1.2f, 2})}};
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
    int before_lag = 0, after_lag = 0;
    for (int y = 3; y <= 161; ++y) {
      for (int x = 82; x <= 138; ++x) before_lag += pixels[y][x] != 0;
      for (int x = 142; x <= 160; ++x) after_lag += pixels[y][x] != 0;
    }
    EXPECT_EQ(before_lag, 0) << log_scale;
    EXPECT_GT(after_lag, 0) << log_scale;
  }
}

// Model 4 peaks at the end of the infusion (t = 2, C = 20 (1 - e^-1) = 12.6), between the
// observations of at most 4.4: the axis reaches to the peak, step 10, top 20.
TEST(RecordPlotTest, InfusionAxisHoldsThePeak) {
  ScratchDir dir("curve_infusion_plot");
  StudyPlan plan;
  plan.route = 1;
  plan.curves = {Curve{{{0.5f, 4.42f}, {6, 1.71f}, {8, 0.63f}}, 100, 2}};
  plan.results = {{1, FitRecord(1, 4, {20, 0.5f})}};
  OutputStudy study = WriteStudy(plan);
  Select(study, 1);
  Bitmap pixels{};
  RunScripted(
      [&](Platform& p) {
        DrawRecordPlot(p, study, false);
        pixels = p.Pixels();
        return 0;
      },
      "felkout", "");
  // " 10" from x = 48 - 12 at y = 159 - 75, and the tick of 10 at y = 88.
  const auto& one = FontGlyph('1');
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(pixels[84 + r][44 + c] != 0, ((one[r] >> (7 - c)) & 1) != 0) << r << " " << c;
  for (int x = 75; x <= 80; ++x) EXPECT_TRUE(pixels[88][x]) << x;
}

}  // namespace
}  // namespace felk
