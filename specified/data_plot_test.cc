#include "specified/data_plot.h"

#include <gtest/gtest.h>

#include <vector>

namespace felk::spec {
namespace {

TEST(PlotScaleTest, DecadesAndTimeAxis) {
  struct Case {
    std::vector<float> t, c;
    float ctop, cbot;
    int decades;
    float step, tend;
  };
  const Case cases[] = {
      // Concentrations 0.35 to 48 over 24 hours: .1 to 100, ticks every 6 up to 30.
      {{0.5f, 2, 8, 24}, {48, 20, 3, 0.35f}, 100, 0.1f, 3, 6, 30},
      // Times up to 8: a step of 0.6 and an axis to 8.4.
      {{1, 4, 8}, {5, 2, 1.5f}, 10, 1, 1, 0.6f, 8.4f},
  };
  for (const Case& k : cases) {
    PlotScale s = ComputePlotScale(k.t, k.c);
    EXPECT_FLOAT_EQ(s.Ctop, k.ctop);
    EXPECT_FLOAT_EQ(s.Cbot, k.cbot);
    EXPECT_EQ(s.Decades, k.decades);
    EXPECT_FLOAT_EQ(s.TimeStep, k.step);
    EXPECT_NEAR(s.Tend, k.tend, 1e-5);
  }
}

TEST(PlotScaleTest, ZeroConcentrationsStayOutOfTheScale) {
  PlotScale s = ComputePlotScale(std::vector<float>{1, 2, 3}, std::vector<float>{0, 5, 0.5f});
  EXPECT_FLOAT_EQ(s.Cmin, 0.5f);
  EXPECT_FLOAT_EQ(s.Cbot, 0.1f);
  EXPECT_EQ(s.Decades, 2);
}

}  // namespace
}  // namespace felk::spec
