// felktool simulate and the report's regimen page on the computed example study THEOPHYL.
#include "felktool/simulate_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "felktool/export_format.h"
#include "felktool/report_data.h"
#include "felktool/computed_example_fixture.h"
#include "felktool/tool_main.h"

namespace felk::tool {
namespace {

// THEOPHYL (one oral group of 4 subjects): record 5 the mean data's model 6 (lag time), 7 its
// moments, 8 subject 1's model 7.
class ComputedTheophylline : public ComputedExample {
 protected:
  // Record 8, used throughout these tests, holds model 7, a model that is superposed and not
  // integrated, which is why the method texts below speak of superposition.
  ComputedTheophylline() : ComputedExample("THEOPHYL", "7/3", "computed_theophylline") {}

  // The record's regimen as the library gives it.
  Regimen Expected(int record_no, const RegimenRequest& request) {
    // The order matters: the title and layout are read before a results record is, and ReadData
    // takes its data number from the record just read. The checks are EXPECT because ASSERT's bare
    // return does not compile in a function that returns a Regimen.
    OutputStudy study;
    SetStudyFileNames(study, "THEOPHYL", false);
    EXPECT_TRUE(ReadOutputTitle(study).ok);
    EXPECT_TRUE(FixResultsLayout(study).ok);
    EXPECT_TRUE(ReadResults(study, record_no, study.Record));
    EXPECT_TRUE(ReadData(study, study.Record.DataNo, study.Data));
    Regimen r;
    EXPECT_TRUE(SimulateRegimen(study.Record, study.Data, request, r).ok);
    return r;
  }
};

// Runs one request through JSON, CSV and text and compares each with what SimulateRegimen gives
// directly for the same record, so a failure here points at the command or its output and not at
// the arithmetic.
TEST_F(ComputedTheophylline, EveryFormatGivesTheRegimenOfTheRecord) {
  RegimenRequest request;
  ASSERT_TRUE(ParseRegimen("300/12/10", request));
  const Regimen expected = Expected(8, request);
  const IntervalValues& ss = *expected.Steady.Interval;

  ASSERT_EQ(Run({"simulate", "THEOPHYL", "--record", "8", "--dose", "300", "--tau", "12",
                 "--doses", "10", "--format", "json"}),
            0)
      << err_.str();
  const std::string json = out_.str();
  // Expected numbers go through JsonNumber, so they have the digits the writer gives them. The
  // fragments also fix the key order: cmax, tmax and cmin must lead steady_state, in the order
  // Rows lists them.
  for (const std::string& part :
       {std::string("\"record\": 8"), std::string("\"model\": 7"), std::string("\"doses\": 10"),
        std::string("\"method\": \"superposition\""),
        std::string("\"units\": {\"time\": \"h\", \"conc\": \"mg/l\", \"dose\": \"mg\""),
        "\"steady_state\": {\"cmax\": " + JsonNumber(ss.Cmax) + ", \"tmax\": " +
            JsonNumber(ss.Tmax) + ", \"cmin\": " + JsonNumber(ss.Cmin),
        "\"accumulation_ratio\": " + JsonNumber(*expected.Steady.AccumulationRatio),
        "\"first_dose\": {\"cmax\": " + JsonNumber(expected.FirstDose.Cmax),
        std::string("\"reached\": true")}) {
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json.substr(0, 600);
  }

  ASSERT_EQ(Run({"simulate", "THEOPHYL", "--record", "8", "--dose", "300", "--tau", "12",
                 "--doses", "10", "--format", "csv", "--output", "curve.csv"}),
            0)
      << err_.str();
  std::istringstream csv(Text("curve.csv"));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "time,conc,dose");
  // The header has already been taken off the stream, so this counts data lines alone and must
  // equal the number of curve points.
  std::size_t rows = 0;
  for (; std::getline(csv, line); ++rows) {
    if (rows == 0) {
      // Time 0, concentration 0, dose number 1: an oral dose has not been absorbed yet at the
      // start. The last column is the dose's number, not its amount of 300.
      EXPECT_EQ(line, "0,0,1");
    }
  }
  EXPECT_EQ(rows, expected.Points.size());

  // Without --format the command prints the text table.
  ASSERT_EQ(Run({"simulate", "THEOPHYL", "--record", "8", "--dose", "300", "--tau", "12",
                 "--doses", "10"}),
            0);
  EXPECT_NE(out_.str().find("Superposition of the record's fitted curve"), std::string::npos);
  EXPECT_NE(out_.str().find("Cmin (trough)"), std::string::npos) << out_.str();
}

TEST_F(ComputedTheophylline, BadRequestsExitWithStatus2AndSayWhy) {
  struct Row {
    std::vector<std::string> options;
    const char* message;
  };
  // The step row is arithmetic: ten doses every 12 h put the last one at 108 h, the curve runs two
  // intervals further to 132 h, and 132 / 0.0001 is 1320000 steps, above the limit of 1000000. The
  // 2.5 row fails as a number that is not whole, the 0 row as a count that is too small, hence
  // their different messages.
  const Row rows[] = {
      {{"--record", "8", "--dose", "300", "--tau", "0", "--doses", "10"}, "tau must be above 0"},
      {{"--record", "8", "--dose", "300", "--tau", "-12", "--doses", "10"}, "tau must be above 0"},
      {{"--record", "8", "--dose", "300", "--tau", "12", "--doses", "0"},
       "the number of doses must be 1 or more"},
      {{"--record", "8", "--dose", "-300", "--tau", "12", "--doses", "10"},
       "the dose must not be negative"},
      {{"--record", "7", "--dose", "300", "--tau", "12", "--doses", "10"},
       "record 7 holds statistical moments, not a fit"},
      {{"--record", "99", "--dose", "300", "--tau", "12", "--doses", "10"},
       "record 99 is not written in THEOPHYL.OUT"},
      {{"--record", "8", "--dose", "300", "--tau", "12", "--doses", "10", "--step", "0.0001"},
       "a step of 0.0001 over 132 gives 1320032 points, more than 1000000"},
      {{"--record", "8", "--dose", "300", "--tau", "12", "--doses", "10", "--infusion", "1"},
       "model 7 gives no infusion: an infusion time is for models 4, 5 and 11"},
      {{"--record", "8", "--dose", "300", "--tau", "12", "--doses", "2.5"},
       "--doses takes a whole number"},
      {{"--record", "8", "--dose", "300", "--tau", "12", "--doses", "10", "--format", "xml"},
       "--format must be text, csv or json"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = {"simulate", "THEOPHYL"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    EXPECT_EQ(Run(args), kExitUsage) << row.message;
    // The whole error text is compared, so a second message or the help text after it would fail
    // the row; standard output must stay empty.
    EXPECT_EQ(err_.str(), std::string("felktool: ") + row.message + "\n");
    EXPECT_EQ(out_.str(), "");
  }
  // The report takes the same three values as one text, and its message names the option they came
  // from.
  EXPECT_EQ(Run({"report", "THEOPHYL", "--regimen", "300/12/0"}), kExitUsage);
  EXPECT_EQ(err_.str(), "felktool: --regimen: the number of doses must be 1 or more\n");
}

TEST_F(ComputedTheophylline, TheReportsRegimenPageHasEveryFitRecordShown) {
  RegimenRequest request;
  ASSERT_TRUE(ParseRegimen("300/12/10", request));
  report::ReportModel m;
  // The range takes in record 7, which holds moments and so gets no regimen. The list therefore
  // has three entries for four records: index 1 is record 6 and index 2 is record 8.
  ASSERT_TRUE(GatherReport("THEOPHYL", RecordRange{5, 8}, m, {}, &request));
  ASSERT_TRUE(m.regimen);
  EXPECT_EQ(m.regimen->title, "300 mg every 12 h, 10 doses");
  // Records 5, 6 and 8 hold fits, all inside their model's domain (every rate constant above
  // 0): each has its regimen.
  ASSERT_EQ(m.regimen->records.size(), 3u);
  EXPECT_EQ(m.regimen->records[1].record, 6);
  EXPECT_EQ(m.regimen->records[1].message, "");
  const report::RegimenRecord& page = m.regimen->records[2];
  EXPECT_EQ(page.record, 8);
  const Regimen expected = Expected(8, request);
  EXPECT_DOUBLE_EQ(*page.cmin_ss, expected.Steady.Interval->Cmin);
  EXPECT_DOUBLE_EQ(*page.cmax_ss, expected.Steady.Interval->Cmax);
  // The curve ends at 132 h, the same span the step message above reports.
  EXPECT_DOUBLE_EQ(page.curve.t.back(), 132);
  // Eight is also the number of rows in the command's text table: six interval values and two that
  // exist for the steady state alone.
  ASSERT_EQ(page.values.size(), 8u);
  EXPECT_EQ(page.values[0].label, "Cmax");
  EXPECT_DOUBLE_EQ(*page.values[0].first.number, expected.FirstDose.Cmax);
  EXPECT_FALSE(page.values[6].first.number);  // the accumulation ratio: steady state only
}

}  // namespace
}  // namespace felk::tool
