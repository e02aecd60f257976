/*
 * Tests the figure builders mostly on the Figure they return, before anything is drawn. One case
 * also draws the figure, to see that the legend wording reaches the SVG. The inputs are small
 * records built by hand, with a default StudySection because units and titles do not matter here.
 */
#include "report/figures.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "plot/render.h"

namespace felk::report {
namespace {

// Subjects S1, S2 and so on with peaks of 4, 5, 6, so that no two curves are the same.
GroupSection GroupOf(int subjects) {
  GroupSection g;
  for (int k = 0; k < subjects; ++k)
    g.subjects.push_back({"S" + std::to_string(k + 1), {0, 1, 2}, {0, 4.0 + k, 2}});
  return g;
}

TEST(SpaghettiFigureTest, EachSubjectItsOwnStyleAndTheRepeatSaid) {
  const StudySection study;
  const plot::Figure some = SpaghettiFigure(study, GroupOf(24), false);
  std::set<std::pair<int, int>> styles;
  for (const plot::Series& s : some.series) styles.emplace(static_cast<int>(s.marker), s.color);
  EXPECT_EQ(styles.size(), 24u);
  EXPECT_EQ(some.legend_limit, 24u);
  EXPECT_TRUE(some.note.empty());

  // Six subjects more than there are styles: index 24 has to look like index 0, and the legend has
  // to count 30 - 24 = 6.
  const plot::Figure many = SpaghettiFigure(study, GroupOf(30), false);
  EXPECT_EQ(many.series[24].marker, many.series[0].marker);
  EXPECT_EQ(many.series[24].color, many.series[0].color);
  EXPECT_EQ(many.note, "Colours and markers repeat from subject 25 on, as from subject 1.");
  const std::string svg = plot::FigureSvg(many);
  EXPECT_NE(svg.find(">+ 6 more, drawn as from 1</text>"), std::string::npos);
}

TEST(RegimenFigureTest, BandAtTheSteadyStateAndALogAxisFromTheTroughs) {
  const StudySection study;
  RegimenRecord r;
  // Peaks of 6 and 7 with a trough of 2 between them and 1.5 at the end. The 0.002 on the first
  // rise would be the floor if the rise were counted.
  r.curve = {"Concentration", {0, 0.01, 1, 12, 13, 24}, {0, 0.002, 6, 2, 7, 1.5}};
  r.cmin_ss = 2.5;
  r.cmax_ss = 7.5;
  const plot::Figure linear = RegimenFigure(study, r, false);
  // The series come in the order upper level, lower level, curve.
  ASSERT_EQ(linear.series.size(), 3u);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_TRUE(linear.series[k].dashed);
    EXPECT_EQ(linear.series[k].x, (std::vector<double>{0, 24}));
  }
  EXPECT_EQ(linear.series[0].y[0], 7.5);
  EXPECT_EQ(linear.series[1].y[0], 2.5);
  EXPECT_EQ(linear.log_floor, 0);
  // The rise of the first dose from 0 does not reach down the log axis; the last decline does.
  EXPECT_EQ(RegimenFigure(study, r, true).log_floor, 1.5);
  // Without steady-state values no band is drawn, and the curve stands alone.
  r.cmin_ss.reset();
  r.cmax_ss.reset();
  EXPECT_EQ(RegimenFigure(study, r, false).series.size(), 1u);
}

}  // namespace
}  // namespace felk::report
