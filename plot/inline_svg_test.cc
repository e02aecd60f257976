/*
 * Checks that two drawings adopted by one InlineSvgs object get different ids and references, and
 * that FigureSvg returns a bare svg element with its texts as escaped text elements.
 */
#include "plot/inline_svg.h"

#include <gtest/gtest.h>

#include "plot/render.h"

namespace felk::plot {
namespace {

TEST(InlineSvgsTest, EachDrawingGetsItsOwnIds) {
  // A clip path reached through url(# and a pattern reached through href cover the three openers
  // that Adopt looks for.
  const std::string cairo_like =
      "<svg><defs><clipPath id=\"clip1\"><path d=\"M 0 0\"/></clipPath>"
      "<pattern id=\"pattern0\"/></defs><g clip-path=\"url(#clip1)\">"
      "<use xlink:href=\"#pattern0\"/></g></svg>";
  InlineSvgs page;
  const std::string a = page.Adopt(cairo_like);
  const std::string b = page.Adopt(cairo_like);
  EXPECT_EQ(a,
            "<svg><defs><clipPath id=\"p1-clip1\"><path d=\"M 0 0\"/></clipPath>"
            "<pattern id=\"p1-pattern0\"/></defs><g clip-path=\"url(#p1-clip1)\">"
            "<use xlink:href=\"#p1-pattern0\"/></g></svg>");
  EXPECT_NE(b.find("url(#p2-clip1)"), std::string::npos);
  EXPECT_NE(b.find("id=\"p2-pattern0\""), std::string::npos);
}

TEST(FigureSvgTest, TextAsEscapedTextElements) {
  Figure f;
  f.x_title = "Time";
  f.x_unit = "h";
  f.y_title = "Concentration";
  f.y_unit = "<mg>&l";
  Series s;
  s.name = "Subject \"A\"";
  s.x = {0, 1, 2};
  s.y = {3, 2, 1};
  f.series.push_back(s);
  const std::string svg = FigureSvg(f);
  // rfind with position 0 matches only at the very start, so nothing may precede the element.
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_EQ(svg.find("<?xml"), std::string::npos);
  EXPECT_EQ(svg.find("<symbol"), std::string::npos);  // no letters drawn as outlines
  EXPECT_NE(svg.find(">Time (h)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Concentration (&lt;mg&gt;&amp;l)</text>"), std::string::npos);
  EXPECT_NE(svg.find("transform=\"rotate(-90"), std::string::npos);
  EXPECT_NE(svg.find(">Subject &quot;A&quot;</text>"), std::string::npos);
  EXPECT_EQ(svg.find("<mg>"), std::string::npos);
  // The texts go in before the closing tag, so the ending must still be the closing tag itself.
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

}  // namespace
}  // namespace felk::plot
