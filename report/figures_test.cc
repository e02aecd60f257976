#include "report/figures.h"

#include <gtest/gtest.h>

#include <set>

#include "plot/render.h"

namespace felk::report {
namespace {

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

  const plot::Figure many = SpaghettiFigure(study, GroupOf(30), false);
  EXPECT_EQ(many.series[24].marker, many.series[0].marker);
  EXPECT_EQ(many.series[24].color, many.series[0].color);
  EXPECT_EQ(many.note, "Colours and markers repeat from subject 25 on, as from subject 1.");
  const std::string svg = plot::FigureSvg(many);
  EXPECT_NE(svg.find(">+ 6 more, drawn as from 1</text>"), std::string::npos);
}

}  // namespace
}  // namespace felk::report
