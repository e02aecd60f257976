#include "plot/render.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/scratch_dir.h"

namespace felk::plot {
namespace {


Figure LogFigureWithZeros() {
  Figure f;
  f.x_title = "Time";
  f.x_unit = "h";
  f.y_title = "Concentration";
  f.y_unit = "mg/l";
  f.log_y = true;
  Series s;
  s.name = "Subject 1";
  s.x = {0, 1, 2, 4, 8};
  s.y = {0, 8, 4, 1, -0.5};
  f.series.push_back(s);
  return f;
}

TEST(FigureNoteTest, CountsValuesLeftOutOfALogScale) {
  Figure f = LogFigureWithZeros();
  EXPECT_EQ(FigureNote(f), "2 values of 0 or below are left out of the log scale.");
  f.note = "Open points: not in the fit.";
  f.series[0].y[4] = 0.5;
  EXPECT_EQ(FigureNote(f),
            "Open points: not in the fit. 1 value of 0 or below is left out of "
            "the log scale.");
  f.log_y = false;
  EXPECT_EQ(FigureNote(f), "Open points: not in the fit.");
}

TEST(FigureSvgTest, LogPlotWithNothingToShowStillHasItsAxes) {
  Figure f = LogFigureWithZeros();
  f.series[0].y = {0, 0, -1, 0, 0};
  const std::string svg = FigureSvg(f);
  EXPECT_NE(svg.find(">10</text>"), std::string::npos);  // the decade 1-10 of an empty log axis
  EXPECT_NE(svg.find(">8</text>"), std::string::npos);   // the times stay on the time axis
  EXPECT_NE(svg.find("5 values of 0 or below are left out of the log scale."), std::string::npos);
}

TEST(WriteFigureTest, EveryFormatFromTheSameDrawing) {
  ScratchDir dir("write_figure");
  const struct {
    Format format;
    const char* name;
    std::string magic;
  } cases[] = {{Format::Svg, "f.svg", "<?xml"},
               {Format::Png, "f.png", "\x89PNG"},
               {Format::Pdf, "f.pdf", "%PDF"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFigure(LogFigureWithZeros(), c.format, c.name)) << c.name;
    std::ifstream in(c.name, std::ios::binary);
    std::string head(c.magic.size(), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, c.magic) << c.name;
    EXPECT_GT(std::filesystem::file_size(c.name), 1000u) << c.name;
  }
  const Status s = WriteFigure(LogFigureWithZeros(), Format::Png, "no/such/folder/f.png");
  EXPECT_FALSE(s);
  EXPECT_EQ(s.message, "cannot write no/such/folder/f.png: the folder no/such/folder does not exist");
}

}  // namespace
}  // namespace felk::plot
