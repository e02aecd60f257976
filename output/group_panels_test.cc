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

// The oral study's first panel on the logarithmic scale: its curve climbs through the text
// cells of "PLOTTING" (row 2, column 2: x 8-71, y 8-15), and erasing the word at the end of
// the plot must leave every pixel of the curve in place.
TEST(GroupPanelsTest, TheEndOfThePlotKeepsTheCurveBeneathTheWord) {
  ScratchDir dir("curve_panels_keep_curve");
  constexpr float kA = 15, kKe = 0.2f, kKa = 1;
  StudyPlan plan;
  plan.route = 2;
  Curve curve;
  for (float t : {0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f, 12.0f, 16.0f})
    curve.points.push_back({t, kA * (std::exp(-kKe * t) - std::exp(-kKa * t))});
  plan.curves = {curve};
  plan.results = {{1, FitRecord(1, 7, {kA, kKe, kKa})}};
  OutputStudy study = WriteStudy(plan);
  ASSERT_EQ(study.FitsPerGroup, 6);
  ScriptOptions options;
  Bitmap shown{};
  options.on_wait = [&](const Platform& p) {
    if (p.InGraphics()) shown = p.Pixels();  // the picture while the key is awaited
  };
  const ScriptRun run = RunScripted(
      [&](Platform& p) {
        PlotGroupPanels(p, study, 1, true);
        return 0;
      },
      "felkout", "ab", options);
  ASSERT_EQ(run.status, 0);

  // The log scale of concentrations from .61 to 8.0: bottom -1, top 1; P = 99.5.
  const double span = 1.1 * 16.0f, p = 99.5, bottom = -1, top = 1;
  int under_word = 0;
  for (int c = 1; c <= 200; c += 4) {
    const float t = static_cast<float>(c * span / 213);
    const float conc = kA * (std::exp(-kKe * t) - std::exp(-kKa * t));
    const double y = p - (std::log10(conc) - bottom) / (top - bottom) * p;
    const int py = static_cast<int>(std::lround(y));
    if (y > p) continue;
    EXPECT_TRUE(shown[py][c]) << "curve pixel (" << c << ", " << py << ")";
    under_word += c >= 8 && c < 72 && py >= 8 && py < 16;
  }
  EXPECT_GE(under_word, 5);  // the word stood on the curve
  EXPECT_EQ(run.FinalRow(2), "");  // and is gone from the text screen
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
