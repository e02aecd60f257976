#include <gtest/gtest.h>

#include <cmath>

#include "output/curve_fixture.h"
#include "output/menu_actions.h"
#include "platform/test_console.h"

namespace felk {
namespace {

using namespace testing_fixture;

StudySpec DiagnosticStudy(int weight_code) {
  StudySpec spec;
  Curve curve;
  const float times[] = {0.5f, 1, 2, 3, 4, 6, 8, 12};
  const float errors[] = {1.05f, 0.95f, 1.03f, 0.98f, 1.04f, 0.97f, 1.02f, 0.96f};
  for (int i = 0; i < 8; ++i)
    curve.points.push_back({times[i], 20 * std::exp(-0.25f * times[i]) * errors[i]});
  spec.curves = {curve};
  spec.results = {{1, FitRecord(1, 1, {20, 0.25f}, weight_code)}};
  return spec;
}

TEST(DiagnosticPlotsTest, ThreePlotsEachEndingWithToneAndKey) {
  ScratchDir dir("diagnostics");
  OutputStudy study = WriteStudy(DiagnosticStudy(1));
  Select(study, 1);
  ScriptOptions options;
  options.plot_dir = dir.Path() + "/plots";
  const ScriptRun run = RunScripted(
      [&](Platform& p) {
        PlotDiagnostics(p, study);
        return 0;
      },
      "felkout", "abc", options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.unread_keys, "");
  EXPECT_EQ(run.sounds.size(), 3u);
}

}  // namespace
}  // namespace felk
