/*
 * Renders one small model into a string and searches the page for what must and must not be there.
 * The model carries markup in its heading, a title item, a subject name and a warning, so that
 * escaping is tried both in the page's own text and in the legends inside the plots.
 */
#include "report/report_html.h"

#include <gtest/gtest.h>

#include <sstream>

namespace felk::report {
namespace {

// The search moves on by one character after a match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// One group of two subjects and one fitted record, with study text that tries to open markup.
ReportModel SmallModel() {
  ReportModel m;
  m.study.heading = "A pharmacokinetic study of <b>Drug</b> in rat";
  m.study.title_items = {{"Drug or File Name", "<img src=x onerror=alert(1)>"}};
  m.study.conc_unit = "ug/ml";
  m.study.time_unit = "h";
  m.study.design = {{1, 2, 100, 0}};
  GroupSection g;
  g.group = 1;
  // Subject 2 ends at 0, so the log-scale plot also gets a value that has no logarithm. The means
  // below follow from these curves, as in (8 + 6) / 2 = 7.
  g.subjects = {{"Subject <1>", {1, 2, 4}, {8, 4, 1}}, {"Subject 2", {1, 2, 4}, {6, 3, 0}}};
  g.mean = {"Mean ± SD", {1, 2, 4}, {7, 3.5, 0.5}};
  g.sd = {1.4, 0.7, 0.7};
  ModelRow row;
  row.record = 1;
  row.model = "One-compartment Model with i.v. Injection";
  // has_result stays false, so this row takes the "no result" cell.
  g.models.push_back(row);
  g.suggestion = "Suggested: the one-compartment model & weight 1/C";
  m.groups.push_back(g);
  RecordSection r;
  r.record = 1;
  r.heading = "Record 1: mean data of group 1";
  FitSection fit;
  fit.observed = {"Observed", {1, 2, 4}, {7, 3.5, 0.5}};
  fit.fitted = {"Fitted", {0, 2, 4}, {14, 3.5, 0.9}};
  fit.predicted = {7, 3.5, 0.9};
  fit.weighted_residuals = {0, 0, -0.4};
  fit.warnings = {"not identifiable: <odd>"};
  r.fit = fit;
  NcaSection nca;
  nca.observed = fit.observed;
  // Puts one point in the unused series and two in the used one; has_line stays false, so there is
  // no regression line.
  nca.used = {false, true, true};
  r.nca = nca;
  m.records.push_back(r);
  return m;
}

TEST(ReportHtmlTest, SelfContainedPageWithEveryPlotAndEscapedText) {
  std::ostringstream out;
  WriteReportHtml(SmallModel(), out);
  const std::string page = out.str();
  // 3 group plots, 4 fit plots, 1 lambda-z plot.
  EXPECT_EQ(Count(page, "<figure class=\"plot\"><svg"), 8u);
  EXPECT_EQ(Count(page, "</svg>"), 8u);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("<link"), std::string::npos);
  EXPECT_EQ(page.find("<b>Drug"), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
  EXPECT_NE(page.find("not identifiable: &lt;odd&gt;"), std::string::npos);
  EXPECT_NE(page.find(">Subject &lt;1&gt;</text>"), std::string::npos);  // a legend in a plot
  EXPECT_EQ(page.find("Subject <1>"), std::string::npos);
  EXPECT_NE(page.find("model &amp; weight 1/C"), std::string::npos);
  // Plots keep apart the ids of their glyphs and clips.
  EXPECT_NE(page.find("id=\"p1-"), std::string::npos);
  // The group part has three plots and the record part five, so p8 is reached only if the
  // numbering goes on from one part to the next.
  EXPECT_NE(page.find("id=\"p8-"), std::string::npos);
  EXPECT_NE(page.find("@page { size: A4"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 15), "</body></html>\n");
}

}  // namespace
}  // namespace felk::report
