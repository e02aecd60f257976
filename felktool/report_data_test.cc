// The report's numbers and felktool's report and plot commands on a computed example study.
#include "felktool/report_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "felktool/report_commands.h"
#include "felktool/computed_example_fixture.h"
#include "felktool/tool_main.h"

namespace felk::tool {
namespace {

namespace fs = std::filesystem;

// DIGOXIN (two i.v. groups of 3 and 2 subjects) computed as felkauto and felkbat do, in a
// scratch folder of its own.
class ComputedDigoxin : public ComputedExample {
 protected:
  ComputedDigoxin() : ComputedExample("DIGOXIN", "2/3", "computed_digoxin") {}
};

TEST_F(ComputedDigoxin, GroupsModelSelectionAndSummary) {
  report::ReportModel m;
  ASSERT_TRUE(GatherReport("DIGOXIN", RecordRange{}, m));
  ASSERT_EQ(m.groups.size(), 2u);
  const report::GroupSection& g1 = m.groups[0];
  EXPECT_EQ(g1.subjects.size(), 3u);
  EXPECT_EQ(g1.subjects[0].name, "Subject 1");
  ASSERT_FALSE(g1.mean.t.empty());
  EXPECT_EQ(g1.mean.t.size(), g1.sd.size());
  EXPECT_EQ(g1.models.size(), 9u);   // three models of the route by three weights
  EXPECT_EQ(g1.f_tests.size(), 9u);  // 1-2, 1-3, 2-3 for each weight of an i.v. study
  for (const report::FTestRow& t : g1.f_tests) {
    // Not every comparison yields a p value; the rows without a number are passed over, and the
    // others must be probabilities.
    if (!t.p.number) continue;
    EXPECT_GE(*t.p.number, 0);
    EXPECT_LE(*t.p.number, 1);
  }
  // rfind with position 0 can match only at the start of the text, which makes this a test for the
  // prefix.
  EXPECT_EQ(g1.suggestion.rfind("Suggested: the ", 0), 0u) << g1.suggestion;
  // Summary: the NCA of every subject's data, then the subject fits' parameters, each over the
  // group's 3 subjects.
  const report::SummaryRow* a = nullptr;
  // The pointer stays null when no row has the label, which is why it is asserted before the first
  // use below.
  for (const report::SummaryRow& row : g1.summary) {
    if (row.label == "MODEL 2 A") a = &row;
  }
  ASSERT_FALSE(g1.summary.empty());
  EXPECT_EQ(g1.summary[0].label, "NCA Cmax");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->n, 3);
  ASSERT_TRUE(a->min.number && a->max.number && a->median.number);
  EXPECT_LE(*a->min.number, *a->median.number);
  EXPECT_LE(*a->median.number, *a->max.number);
  EXPECT_TRUE(a->geometric_cv_pct.number.has_value());
}

TEST_F(ComputedDigoxin, RecordPagesWithinTheRangeAndEachDataRecordsNcaOnce) {
  report::ReportModel all, some;
  ASSERT_TRUE(GatherReport("DIGOXIN", RecordRange{}, all));
  ASSERT_TRUE(GatherReport("DIGOXIN", RecordRange{2, 4}, some));
  ASSERT_EQ(some.records.size(), 3u);
  EXPECT_EQ(some.records[0].heading, "Record 2: mean data of group 1");
  EXPECT_EQ(some.records_left_out + 3, static_cast<int>(all.records.size()));
  int nca = 0;
  for (const report::RecordSection& r : all.records) nca += r.nca ? 1 : 0;
  EXPECT_EQ(nca, 2 + 5);  // two mean curves, five subjects
  const report::RecordSection& r2 = some.records[0];
  ASSERT_TRUE(r2.fit);
  EXPECT_EQ(r2.fit->primary.size(), 4u);  // A, alpha, B, beta
  EXPECT_EQ(r2.fit->predicted.size(), r2.fit->observed.t.size());
  EXPECT_EQ(r2.fit->fitted.t.size(), 201u);
  EXPECT_TRUE(r2.nca);
  // The engine's verdict: record 2 stands; the three-compartment fit of weight 1 (record 3)
  // starts from the two-compartment one and ends below it, its verdict in the report's words.
  EXPECT_TRUE(r2.fit->warnings.empty()) << r2.fit->warnings.front();
  ASSERT_TRUE(some.records[1].fit);
  for (const std::string& w : some.records[1].fit->warnings) {
    EXPECT_TRUE(w.rfind("not identifiable: ", 0) == 0 ||
                w.rfind("worse than a simpler model: ", 0) == 0)
        << w;
  }
}

TEST_F(ComputedDigoxin, ReportAndPlotCommands) {
  ASSERT_EQ(Run({"report", "DIGOXIN", "--records", "1-3", "--output", "out/d.html"}), 1);
  EXPECT_EQ(err_.str(), "felktool: cannot write out/d.html: the folder out does not exist\n");
  fs::create_directory("out");
  ASSERT_EQ(Run({"report", "DIGOXIN", "--records", "1-3", "--output", "out/d.html"}), 0)
      << err_.str();
  EXPECT_EQ(out_.str(), "Report of DIGOXIN written to out/d.html: 2 group(s), 3 record page(s)\n");
  EXPECT_NE(Text("out/d.html").find("</html>"), std::string::npos);
  EXPECT_FALSE(fs::exists("out/d.html.tmp"));
  for (const char* kind : {"curve", "log", "residuals", "predicted", "lambdaz", "spaghetti"}) {
    ASSERT_EQ(Run({"plot", "DIGOXIN", "--record", "2", "--kind", kind, "--output", "p.pdf"}), 0)
        << kind << ": " << err_.str();
    EXPECT_EQ(Text("p.pdf").substr(0, 4), "%PDF") << kind;
  }
  // The weighted residuals against the predicted value, headed by the record and the study.
  ASSERT_EQ(Run({"plot", "DIGOXIN", "--record", "21", "--kind", "predicted", "--output", "p.svg"}), 0);
  const std::string svg = Text("p.svg");
  EXPECT_NE(svg.find(">Predicted concentration"), std::string::npos);
  EXPECT_NE(svg.find(">Weighted residual"), std::string::npos);
  EXPECT_NE(svg.find(">Record 21: subject 1, group 1</text>"), std::string::npos);
  EXPECT_NE(svg.find(">A pharmacokinetic study of Digoxin"), std::string::npos);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } refused[] = {
      {{"plot", "DIGOXIN", "--record", "19", "--kind", "curve", "--output", "m.svg"},
       1,
       "felktool: record 19 holds no fit\n"},  // the moments of group 1
      {{"plot", "DIGOXIN", "--record", "99", "--kind", "log", "--output", "m.svg"},
       1,
       "felktool: record 99 is not written in DIGOXIN.OUT\n"},
      {{"plot", "DIGOXIN", "--record", "2", "--kind", "bars", "--output", "m.svg"},
       2,
       "felktool: --kind must be curve, log, residuals, predicted, lambdaz or spaghetti\n"},
      {{"plot", "DIGOXIN", "--record", "2", "--kind", "log", "--output", "m.gif"},
       2,
       "felktool: --format must be svg, png or pdf\n"},
      {{"report", "DIGOXIN", "--records", "4-2"},
       2,
       "felktool: --records takes A-B or N, record numbers from 1\n"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(Run(c.args), c.status) << c.args[1];
    EXPECT_EQ(err_.str(), c.message);
  }
}

TEST(RecordRangeTest, Texts) {
  const struct {
    const char* text;
    bool ok;
    int first, last;
  } cases[] = {{"3-7", true, 3, 7},  {"5", true, 5, 5},     {"5-5", true, 5, 5},
               {"0-3", false, 0, 0}, {"7-3", false, 0, 0},  {"3-", false, 0, 0},
               {"-3", false, 0, 0},  {"3-7x", false, 0, 0}, {"a", false, 0, 0},
               {"", false, 0, 0}};
  for (const auto& c : cases) {
    RecordRange r;
    EXPECT_EQ(ParseRecordRange(c.text, r), c.ok) << c.text;
    // The zeros in the refused rows are only fillers; what the range holds after a refusal is not
    // checked.
    if (c.ok) {
      EXPECT_EQ(std::make_pair(r.first, r.last), std::make_pair(c.first, c.last)) << c.text;
    }
  }
}

}  // namespace
}  // namespace felk::tool
