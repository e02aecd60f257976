#include <gtest/gtest.h>

#include <cmath>

#include "testing/curve_fixture.h"
#include "output/menu_actions.h"
#include "testing/test_console.h"

namespace felk {
namespace {

using namespace testing_fixture;

// Mean data of group 1 of an injection study, C = 8 e^(-1.2 t) + 2 e^(-0.15 t), with the nine
// fits of the three weights and one to three compartments (record 3 w + c).
StudyPlan LinearGroupStudy() {
  StudyPlan plan;
  Curve curve;
  for (float t : {0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 12.0f})
    curve.points.push_back({t, 8 * std::exp(-1.2f * t) + 2 * std::exp(-0.15f * t)});
  plan.curves = {curve};
  for (int w = 0; w < 3; ++w) {
    plan.results.push_back({3 * w + 1, FitRecord(1, 1, {7.5f, 0.45f}, w, 1)});
    plan.results.push_back({3 * w + 2, FitRecord(1, 2, {8, 1.2f, 2, 0.15f}, w, 2)});
    plan.results.push_back({3 * w + 3, FitRecord(1, 3, {6, 1.5f, 2.2f, 0.8f, 1.9f, 0.15f}, w, 3)});
  }
  // Weight 1/C/C of three compartments failed: its panel keeps the points only.
  plan.results.back().second.AlgorithmCode = kAlgorithmFailed;
  return plan;
}

TEST(GroupPanelsTest, LinearPanelsOnBothScalesWithTheirPrinterCaptions) {
  ScratchDir dir("curve_group_panels");
  OutputStudy study = WriteStudy(LinearGroupStudy());
  ASSERT_EQ(study.FitsPerGroup, 9);
  ScriptOptions options;
  options.plot_dir = dir.Path() + "/plots";
  const ScriptRun run = RunScripted(
      [&](Platform& p) {
        PlotGroupPanels(p, study, 1, false);
        PlotGroupPanels(p, study, 1, true);
        return 0;
      },
      "felkout", "abcd", options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.unread_keys, "");
  EXPECT_EQ(run.sounds, (std::vector<std::string>{"tone 400 5", "tone 400 5"}));
  const std::string blanks = " \n \n \n \n \n";
  EXPECT_EQ(run.printer,
            " Fig. 1 Concentration-Time Curves of Different Compartments and Weights\n"
            "                              1.  Normal Scale \n" +
                blanks +
                " Fig. 1 Concentration-Time Curves of Different Compartments and Weights\n"
                "                              2.  Logrithmic Scale\n" +
                blanks);
  // The caption screen before each picture, its scale name at row 14, column 27.
  EXPECT_NE(run.screen_log.find("\n\u2551                          1.  Normal Scale"),
            std::string::npos);
  EXPECT_NE(run.screen_log.find("\n\u2551                          2.  Logrithmic Scale"),
            std::string::npos);
}

TEST(GroupPanelsTest, NonlinearTwoScalePicture) {
  ScratchDir dir("curve_two_scale");
  StudyPlan plan;
  Curve curve;
  for (float t : {0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 10.0f})
    curve.points.push_back({t, 10 - 1.1f * t > 0.3f ? 10 - 1.1f * t : 0.3f});
  plan.curves = {curve};
  for (int w = 0; w < 3; ++w)
    plan.results.push_back({w + 1, FitRecord(1, 10, {1.2f + 0.1f * w, 2, 10}, w, 1)});
  OutputStudy study = WriteStudy(plan);
  ASSERT_EQ(study.FitsPerGroup, 3);
  ScriptOptions options;
  options.plot_dir = dir.Path() + "/plots";
  const ScriptRun run = RunScripted(
      [&](Platform& p) {
        PlotNonlinearTwoScale(p, study, 1);
        return 0;
      },
      "felkout", "ab", options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.printer,
            " Fig. 1 Concentration-Time Curves of Different Compartments and Weights\n"
            "                   Upper Graphics ... Normal Scale\n"
            "                   Lower Graphics ... Logrithmic Scale\n \n \n \n \n \n");
  EXPECT_NE(run.screen_log.find("\u2551                   Upper Graphics ... Normal Scale"),
            std::string::npos);
}

}  // namespace
}  // namespace felk
