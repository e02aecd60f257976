#include "specified/data_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testing/test_console.h"

namespace felk::specified {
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
}  // namespace felk::specified

namespace felk::specified {
namespace {

// Concentrations from .35 to 48 over 24 hours: decades .1 to 100, time ticks 0 to 30 by 6.
TEST(DataPlotTest, AxesOfBothLayouts) {
  const std::vector<float> t{0.5f, 2, 8, 24}, c{48, 20, 3, 0.35f};
  struct Case {
    PlotLayout layout;
    int x0, width, frame_right, label_centre;
    bool divider;
    std::vector<std::string> sounds;
  };
  const Case cases[] = {{PlotLayout::Full, 80, 540, 620, 40, false, {"tone 400 5"}},
                        {PlotLayout::Narrow, 60, 320, 635, 32, true, {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x0);
    Bitmap px{};
    ScriptRun run = RunScripted(
        [&](Platform& p) {
          DataPlot(p, t, c, k.layout);
          px = p.Pixels();
          return 0;
        },
        "felkspec", " ");
    EXPECT_EQ(run.sounds, k.sounds);
    EXPECT_EQ(run.unread_keys, k.layout == PlotLayout::Full ? "" : " ");
    EXPECT_TRUE(px[80][k.x0] && px[80][k.frame_right]);
    EXPECT_EQ(px[5][390] != 0, k.divider);
    // Six time ticks below the frame, and nothing between them.
    for (int i = 0; i <= 5; ++i) EXPECT_TRUE(px[166][k.x0 + i * k.width / 5]) << i;
    EXPECT_FALSE(px[166][k.x0 + k.width / 10]);
    // Four decade ticks left of the axis, each with its label centred on the label centre.
    for (int i = 0; i <= 3; ++i) {
      const int y = 163 - 50 * i;
      EXPECT_TRUE(px[y][k.x0 - 3]) << i;
      int label = 0;
      for (int row = y - 4; row <= y + 5; ++row) {
        for (int x = k.label_centre - 12; x <= k.label_centre + 12; ++x) label += px[row][x];
      }
      EXPECT_GT(label, 0) << i;
    }
    // Time labels under each tick.
    for (int i = 0; i <= 5; ++i) {
      int label = 0;
      for (int row = 169; row <= 176; ++row) {
        for (int x = k.x0 + i * k.width / 5 - 12; x <= k.x0 + i * k.width / 5 + 12; ++x) {
          label += px[row][x];
        }
      }
      EXPECT_GT(label, 0) << i;
    }
    // The point (.5, 48) is a circle at x = x0 + .5 W / 30 and y = 163 - 150 x
    // log(480) / log(1000) = 29.
    const int xp = static_cast<int>(std::lround(k.x0 + 0.5f * k.width / 30));
    int circle = 0;
    for (int row = 27; row <= 31; ++row) {
      for (int x = xp - 3; x <= xp + 3; ++x) circle += px[row][x];
    }
    EXPECT_GT(circle, 0);
    EXPECT_FALSE(px[29][xp]);  // an outline, not a dot
  }
}

}  // namespace
}  // namespace felk::specified
