#include "plot/inline_svg.h"

#include <gtest/gtest.h>

#include "plot/render.h"

namespace felk::plot {
namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Two drawings as cairo writes them: the same outline under different ids, and a clip each.
constexpr const char* kFirst =
    "<svg><defs><g>\n<symbol overflow=\"visible\" id=\"glyph0-0\">\n<path d=\"M 1 1\"/>\n</symbol>\n"
    "<symbol overflow=\"visible\" id=\"glyph0-1\">\n<path d=\"M 2 2\"/>\n</symbol>\n</g>"
    "<clipPath id=\"clip1\"><path d=\"M 0 0\"/></clipPath></defs>"
    "<g clip-path=\"url(#clip1)\"><use xlink:href=\"#glyph0-0\" x=\"1\"/>"
    "<use xlink:href=\"#glyph0-1\" x=\"2\"/></g></svg>";
constexpr const char* kSecond =
    "<svg><defs><g>\n<symbol overflow=\"visible\" id=\"glyph0-0\">\n<path d=\"M 2 2\"/>\n</symbol>\n"
    "<symbol overflow=\"visible\" id=\"glyph0-1\">\n<path d=\"M 3 3\"/>\n</symbol>\n</g>"
    "<clipPath id=\"clip1\"><path d=\"M 0 0\"/></clipPath></defs>"
    "<g clip-path=\"url(#clip1)\"><use xlink:href=\"#glyph0-0\" x=\"1\"/>"
    "<use xlink:href=\"#glyph0-1\" x=\"2\"/></g></svg>";

TEST(InlineSvgsTest, SharedGlyphsOnceAndOwnClips) {
  InlineSvgs page;
  const std::string a = page.Adopt(kFirst);
  const std::string b = page.Adopt(kSecond);
  EXPECT_EQ(Count(a, "<symbol"), 2u);
  EXPECT_NE(a.find("id=\"fg1\""), std::string::npos);
  EXPECT_NE(a.find("xlink:href=\"#fg2\""), std::string::npos);
  EXPECT_NE(a.find("id=\"p1-clip1\""), std::string::npos);
  EXPECT_NE(a.find("url(#p1-clip1)"), std::string::npos);
  // The second drawing's "M 2 2" is the first one's glyph fg2; only "M 3 3" is new.
  EXPECT_EQ(Count(b, "<symbol"), 1u);
  EXPECT_NE(b.find("xlink:href=\"#fg2\" x=\"1\""), std::string::npos);
  EXPECT_NE(b.find("id=\"fg3\""), std::string::npos);
  EXPECT_NE(b.find("xlink:href=\"#fg3\" x=\"2\""), std::string::npos);
  EXPECT_NE(b.find("url(#p2-clip1)"), std::string::npos);
  EXPECT_EQ(b.find("glyph0"), std::string::npos);
}

TEST(InlineSvgsTest, RealFiguresReuseTheirLetters) {
  Figure f;
  f.x_title = "Time";
  f.y_title = "Concentration";
  Series s;
  s.x = {0, 1, 2};
  s.y = {3, 2, 1};
  f.series.push_back(s);
  InlineSvgs page;
  const std::string first = page.Adopt(FigureSvg(f));
  const std::string again = page.Adopt(FigureSvg(f));
  EXPECT_GT(Count(first, "<symbol"), 10u);
  EXPECT_EQ(Count(again, "<symbol"), 0u);
  EXPECT_LT(again.size(), first.size() / 2);
  EXPECT_EQ(again.rfind("<svg", 0), 0u);
}

}  // namespace
}  // namespace felk::plot
