/*
 * Tests the drawing code by what comes out of it: the note text, the wrapped lines, strings found
 * in the SVG and the first bytes of written files. The figure cases start from one small log-scale
 * figure with values of 0 or below and change a copy of it to reach the case wanted. Axis checks
 * read the labels back out of the SVG text, so they need a cairo that can be loaded, as does
 * writing the files.
 */
#include "plot/render.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "testing/scratch_dir.h"

namespace felk::plot {
namespace {


// Two of the five values cannot stand on a log axis: the 0 at time 0 and the -0.5 at time 8. The
// counts expected below rest on these.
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
  // Raising the last value to 0.5 leaves one value out, which also checks the singular wording.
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

TEST(DistinctStyleTest, NoTwoOfTwentyFourSubjectsShareColourAndMarker) {
  std::set<std::pair<int, int>> pairs;
  for (std::size_t k = 0; k < kDistinctStyles; ++k) {
    const Style style = DistinctStyle(k);
    // The insert reports false for a pair already in the set, so the first repeated style fails
    // with its index.
    EXPECT_TRUE(pairs.emplace(static_cast<int>(style.marker), style.color).second) << k;
  }
  EXPECT_EQ(DistinctStyle(kDistinctStyles).color, DistinctStyle(0).color);
  EXPECT_EQ(DistinctStyle(kDistinctStyles).marker, DistinctStyle(0).marker);
}

// The tick labels of an SVG drawing.
std::set<std::string> Labels(const std::string& svg) {
  std::set<std::string> labels;
  // Takes the text between the end of a start tag and the closing text tag, if no other tag comes
  // between. With 10 as the text, the closing tag is 4 characters past the quote, and 4 - 2 gives
  // a length of 2. Titles and legend texts are caught too, and equal labels count once.
  for (std::size_t at = svg.find("\">"); at != std::string::npos; at = svg.find("\">", at + 1)) {
    const std::size_t end = svg.find("</text>", at);
    if (end != std::string::npos && svg.find('<', at) == end) labels.insert(svg.substr(at + 2, end - at - 2));
  }
  return labels;
}

TEST(FigureSvgTest, AxesFollowTheData) {
  // A model curve from 0 on a log scale: the axis ends a decade below the data, at 0.01.
  Figure log = LogFigureWithZeros();
  log.series[0].y = {0.35, 8, 4, 1, 0.5};
  Series model;
  model.x = {0, 0.01, 0.1, 1};
  // The positive 1e-6 and 1e-3 would pull the axis down by decades if the floor of 0.035 did not
  // hold; the next decade below that floor is 0.01.
  model.y = {0, 1e-6, 1e-3, 8};
  model.noted = false;
  log.series.insert(log.series.begin(), model);
  log.log_floor = 0.035;
  std::set<std::string> labels = Labels(FigureSvg(log));
  EXPECT_TRUE(labels.count("0.01")) << FigureSvg(log);
  EXPECT_FALSE(labels.count("0.001"));
  EXPECT_FALSE(labels.count("1e-06"));

  // SD bars end at 0 on a linear concentration axis.
  Figure mean = LogFigureWithZeros();
  mean.log_y = false;
  mean.series[0].y = {1, 8, 4, 2, 1};
  // At the first and last point 1 - 3 gives -2, so bars drawn in full would need a label below 0.
  mean.series[0].y_error = {3, 1, 1, 1, 3};
  labels = Labels(FigureSvg(mean));
  EXPECT_TRUE(labels.count("0"));
  EXPECT_FALSE(labels.count("-2"));
  EXPECT_FALSE(labels.count("-1"));
}

TEST(WrapTextTest, BreaksAtBlanksAndLineEnds) {
  // Width 20 is tested at its edge: "study of" with a blank and "Theophylline" would be 8 + 1 + 12
  // = 21 characters, one too many.
  EXPECT_EQ(WrapText("Record 8: subject THEO-01, group 1\nA pharmacokinetic study of Theophylline", 20),
            (std::vector<std::string>{"Record 8: subject", "THEO-01, group 1", "A pharmacokinetic",
                                      "study of", "Theophylline"}));
  EXPECT_EQ(WrapText("Averyveryverylongword x", 5),
            (std::vector<std::string>{"Averyveryverylongword", "x"}));
  EXPECT_TRUE(WrapText("", 10).empty());
}

TEST(WriteFigureTest, EveryFormatFromTheSameDrawing) {
  ScratchDir dir("write_figure");
  const struct {
    Format format;
    const char* name;
    // The hex escape in the PNG entry ends before the P, which is no hex digit.
    std::string magic;
  } cases[] = {{Format::Svg, "f.svg", "<?xml"},
               {Format::Png, "f.png", "\x89PNG"},
               {Format::Pdf, "f.pdf", "%PDF"}};
  for (const auto& c : cases) {
    // Stops the test at a failed write, before the file is opened and its size asked for.
    ASSERT_TRUE(WriteFigure(LogFigureWithZeros(), c.format, c.name)) << c.name;
    std::ifstream in(c.name, std::ios::binary);
    std::string head(c.magic.size(), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, c.magic) << c.name;
    EXPECT_GT(std::filesystem::file_size(c.name), 1000u) << c.name;
  }
  // A missing folder is reported by name and not created.
  const Status s = WriteFigure(LogFigureWithZeros(), Format::Png, "no/such/folder/f.png");
  EXPECT_FALSE(s);
  EXPECT_EQ(s.message, "cannot write no/such/folder/f.png: the folder no/such/folder does not exist");
}

}  // namespace
}  // namespace felk::plot
