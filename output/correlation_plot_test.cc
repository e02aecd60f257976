#include "output/correlation_plot.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/curve_fixture.h"
#include "platform/font8x8.h"
#include "output/menu_actions.h"
#include "testing/test_console.h"

namespace felk {
namespace {

using namespace testing_fixture;

StudyPlan DiagnosticStudy(int weight_code) {
  StudyPlan plan;
  Curve curve;
  const float times[] = {0.5f, 1, 2, 3, 4, 6, 8, 12};
  const float errors[] = {1.05f, 0.95f, 1.03f, 0.98f, 1.04f, 0.97f, 1.02f, 0.96f};
  for (int i = 0; i < 8; ++i)
    curve.points.push_back({times[i], 20 * std::exp(-0.25f * times[i]) * errors[i]});
  plan.curves = {curve};
  plan.results = {{1, FitRecord(1, 1, {20, 0.25f}, weight_code)}};
  return plan;
}

TEST(DiagnosticPlotsTest, ThreePlotsEachEndingWithToneAndKey) {
  ScratchDir dir("curve_diagnostics");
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

TEST(DiagnosticPlotsTest, WeightedResiduals) {
  struct Case {
    int weight;
    float observed, calculated, expected;
  };
  const std::vector<Case> cases = {
      {0, 16, 14, 2}, {1, 16, 14, 0.5f}, {2, 16, 14, 0.125f}, {1, 4, 5, -0.5f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(WeightedResidual(c.weight, c.observed, c.calculated), c.expected) << c.weight;
  // An observed 0 has no 1/C weight: the point is left out.
  EXPECT_TRUE(std::isnan(WeightedResidual(1, 0, 1)));
  EXPECT_TRUE(std::isnan(WeightedResidual(2, 0, 1)));
  EXPECT_FLOAT_EQ(WeightedResidual(0, 0, 1), -1);
}

Bitmap Draw(const OutputStudy& study, DiagnosticPlot plot) {
  Bitmap pixels{};
  RunScripted(
      [&](Platform& p) {
        DrawDiagnosticPlot(p, study, plot);
        pixels = p.Pixels();
        return 0;
      },
      "felkout", "");
  return pixels;
}

bool HasGlyph(const Bitmap& pixels, int x, int y, unsigned char code) {
  const auto& rows = FontGlyph(code);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      if (static_cast<bool>(pixels[y + r][x + c]) != static_cast<bool>((rows[r] >> (7 - c)) & 1))
        return false;
  return true;
}

int LitInside(const Bitmap& pixels, int x1, int y1, int x2, int y2) {
  int lit = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) lit += pixels[y][x] != 0;
  return lit;
}

TEST(DiagnosticPlotsTest, ResidualScaleLabels) {
  ScratchDir dir("curve_residual_scale");
  // Residuals up to 0.034 (weight 1): Rtop 4, F = 100.
  StudyPlan plan;
  plan.curves = {Curve{{{1, 5.034f}, {2, 4.99f}, {4, 5.01f}}}};
  plan.results = {{1, FitRecord(1, 1, {5, 0})}};
  OutputStudy study = WriteStudy(plan);
  Select(study, 1);
  const Bitmap pixels = Draw(study, DiagnosticPlot::ResidualsByTime);
  // "SCALE : 100" centred in 360 .. 456 from x = 368.5, y = 24.5.
  EXPECT_TRUE(HasGlyph(pixels, 369, 25, 'S'));
  EXPECT_TRUE(HasGlyph(pixels, 369 + 8 * 8, 25, '1'));
  // " .8" above (y = 69) and below (y = 99) the zero line, from x = 36; " 4" at the ends.
  for (int y : {69, 99}) {
    EXPECT_TRUE(HasGlyph(pixels, 44, y, '.')) << y;
    EXPECT_TRUE(HasGlyph(pixels, 52, y, '8')) << y;
  }
  for (int y : {9, 159}) EXPECT_TRUE(HasGlyph(pixels, 48, y, '4')) << y;
  // The largest residual, at t = 1 of Tend 4.2 (x = 208.6), 0.034 x 100 x 75 / 4 = 63.75
  // above the zero line.
  EXPECT_GT(LitInside(pixels, 205, 22, 213, 27), 0);
  EXPECT_EQ(LitInside(pixels, 205, 28, 213, 60), 0);
}

TEST(DiagnosticPlotsTest, DegenerateRecords) {
  ScratchDir dir("curve_degenerate_diagnostics");
  StudyPlan plan;
  const Curve curve{{{1, 4}, {2, 2}, {4, 1}}};
  plan.curves = {curve};
  // Record 1 calculates 0 everywhere; record 2 fits every point exactly.
  plan.results = {{1, FitRecord(1, 1, {0, 0.5f})}, {2, FitRecord(1, 1, {4, 0})}};
  OutputStudy study = WriteStudy(plan);
  Select(study, 1);
  // No point on the correlation plot: the inside of the box stays dark.
  EXPECT_EQ(LitInside(Draw(study, DiagnosticPlot::Correlation), 81, 2, 629, 162), 0);
  // A perfect fit: every residual on the zero line (circles centred on y = 88).
  plan.curves = {Curve{{{1, 4}, {2, 4}, {4, 4}}}};
  study = WriteStudy(plan);
  Select(study, 2);
  const Bitmap flat = Draw(study, DiagnosticPlot::ResidualsByTime);
  EXPECT_GT(LitInside(flat, 100, 85, 630, 87), 0);
  EXPECT_EQ(LitInside(flat, 81, 40, 629, 84), 0);
  EXPECT_EQ(LitInside(flat, 81, 92, 629, 140), 0);
}

}  // namespace
}  // namespace felk
