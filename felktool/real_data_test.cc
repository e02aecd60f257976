// felktool on a file as spreadsheets write them: subject identifiers, per-subject doses,
// actual sampling times, a byte-order mark, semicolons with decimal commas, BLQ and missing
// cells; then compute, the three exports and the summary, read back strictly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "testing/scratch_dir.h"
#include "study_files/study_files.h"
#include "felktool/tool_main.h"

namespace felk::tool {
namespace {

// Eleven times, which fix the length of the mean record checked below: index 1 is 0.25 h, index 4
// is 2 h and index 5 is 3.5 h.
constexpr const char kNominal[] = "0,0.25,0.5,1,2,3.5,5,7,9,12,24";

// RFC 4180 as a strict reader takes it: a quote only around a whole field, doubled inside.
// Returns false on anything else.
bool StrictCsv(const std::string& text, std::vector<std::vector<std::string>>& rows) {
  rows.clear();
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, was_quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one character, so the extra ++i steps over its
      // second half: "a""b" reads as a"b. A single quote closes the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
      else if (c == '"') quoted = false, was_quoted = true;
      else field += c;
    } else if (c == '"') {
      // A quote may only open a field, so ab"c is refused.
      if (!field.empty() || was_quoted) return false;
      quoted = true;
    } else if (c == ',' || c == '\n') {
      row.push_back(field);
      field.clear();
      was_quoted = false;
      if (c == '\n') rows.push_back(row), row.clear();
    } else {
      // After a closing quote only a comma or a newline may follow, so "a"b is refused. A carriage
      // return outside quotes is refused too, which means lines must end in a bare newline.
      if (was_quoted || c == '\r') return false;
      field += c;
    }
  }
  // Rows are stored only at a newline. Text ending in a,b without one leaves b in `field` and a in
  // `row`, and is refused, as is a quote left open.
  if (quoted || !field.empty() || !row.empty()) return false;
  // Every row must be as wide as the header. A blank line counts as a row with one empty cell, so
  // it fails in a wider table.
  for (const auto& r : rows) {
    if (r.size() != rows.front().size()) return false;
  }
  return !rows.empty();
}

// Names the columns that are left out of the number check on the wide export. A new text column
// must match the list or one of the suffixes, or its cells will fail that check.
bool TextColumn(const std::string& name) {
  static const std::set<std::string> kText = {"region", "usubjid", "algorithm", "weight",
                                              "model_name", "nca_flags", "warnings"};
  auto ends = [&](const char* tail) {
    const std::string t = tail;
    // The name must be longer than the suffix, which also keeps the subtraction from wrapping
    // below zero.
    return name.size() > t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
  };
  return kText.count(name) || ends("_label") || ends("_unit") || ends("_reason");
}

class RealDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.emplace(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Oral doses in mg/kg; times in h as sampled; "<0,05" before the dose, one BLQ in the tail
    // of S-102, a missing value in S-103 (NA) and in S-104 (empty); a byte-order mark, ";" and
    // decimal commas.
    const char* source = std::getenv("FELK_SOURCE_DIR");
    // A fatal failure here keeps the test body from running, and it comes before the null pointer
    // could be made into a std::string.
    ASSERT_NE(source, nullptr);
    std::filesystem::copy_file(std::string(source) + "/examples/oral_real.csv", "oral.csv");
  }
  void TearDown() override { dir_.reset(); }
  // Both streams are emptied first, so the checks after a call see the output of that call alone.
  // Text needed beyond the next call has to be copied. The return value is the exit code of the
  // tool.
  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return RunTool(args, out_, err_);
  }
  // The check is an EXPECT because ASSERT macros cannot be used in a function that returns a
  // value. After a failure the rows may be empty or cut short, so the export checks assert the row
  // count before they take the header.
  std::vector<std::vector<std::string>> ReadBackStrictly(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    EXPECT_TRUE(StrictCsv(text, rows)) << text.substr(0, 500);
    return rows;
  }
  std::ostringstream out_, err_;
  std::optional<ScratchDir> dir_;
};

// Follows one study through the tool, each command working on what the earlier ones left behind;
// hence the ASSERT on each exit code.
TEST_F(RealDataTest, ImportComputeExportAndSummary) {
  ASSERT_EQ(Run({"import", "oral.csv", "--name", "ORAL", "--route", "oral", "--dose-unit", "mg/kg",
                 "--nominal-times", kNominal}),
            0)
      << err_.str();
  // The 5 data records are one mean record and four subjects. The 5 values below the limit split
  // into 4 set to 0 and 1 dropped.
  EXPECT_EQ(out_.str(),
            "Study ORAL: 1 group(s), 4 subject(s), 5 data records; 2 row(s) with a missing time or "
            "concentration left out; 5 value(s) below the limit of quantification: 4 set to 0, 1 "
            "dropped, 0 set to half the limit\n"
            "group 1: the doses differ (3.1 to 4.53); its mean record has their mean 4.0125\n");
  DataFile data;
  ASSERT_TRUE(data.OpenForReading("ORAL.INP").ok);
  CtRecord mean, s102;
  ASSERT_TRUE(data.Read(1, mean).ok);
  // Record 1 holds the group mean, so subject 2 of the group is record 3.
  ASSERT_TRUE(data.Read(3, s102).ok);
  EXPECT_FLOAT_EQ(mean.Dose, 4.0125f);
  ASSERT_EQ(mean.PairCount, 11);  // at the nominal times
  EXPECT_FLOAT_EQ(mean.Times[4], 2);
  EXPECT_FLOAT_EQ(mean.Concentrations[4], (6.294f + 7.443f + 6.472f + 5.026f) / 4);
  // A missing value shrinks the divisor to 3 instead of counting as 0 among 4.
  EXPECT_FLOAT_EQ(mean.Concentrations[5], (5.911f + 6.835f + 6.328f) / 3);  // S-104 has none
  EXPECT_FLOAT_EQ(s102.Dose, 4.4f);
  ASSERT_EQ(s102.PairCount, 10);  // the BLQ after Tmax is dropped; the one at 0 is 0
  // A subject keeps its actual sampling time, 0.31 h, where the mean record has the nominal 0.25
  // h.
  EXPECT_FLOAT_EQ(s102.Times[1], 0.31f);
  EXPECT_EQ(s102.Concentrations[0], 0);

  ASSERT_EQ(Run({"show", "ORAL"}), 0);
  EXPECT_NE(out_.str().find("subject 2 ID S-102\n"), std::string::npos) << out_.str();

  ASSERT_EQ(Run({"compute", "ORAL", "--auto", "--batch", "7/3"}), 0) << err_.str() << out_.str();

  // The wide CSV: every numeric column holds numbers only.
  ASSERT_EQ(Run({"export", "ORAL", "--points"}), 0) << err_.str();
  const auto wide = ReadBackStrictly(out_.str());
  ASSERT_GT(wide.size(), 1u);
  // Matches a whole cell with a decimal point and an optional signed exponent, such as -1.5e-07.
  // Decimal commas, "nan", "inf" and units after the number all fail.
  const std::regex number(R"(-?[0-9]+(\.[0-9]+)?(e[-+][0-9]+)?)");
  std::set<std::string> ids;
  const auto& header = wide.front();
  std::size_t numeric_columns = 0;
  for (std::size_t col = 0; col < header.size(); ++col) {
    if (TextColumn(header[col])) continue;
    ++numeric_columns;
    for (std::size_t row = 1; row < wide.size(); ++row) {
      const std::string& cell = wide[row][col];
      // An empty cell is allowed, as a value that could not be computed has no number.
      EXPECT_TRUE(cell.empty() || std::regex_match(cell, number))
          << header[col] << " row " << row << ": " << cell;
    }
  }
  // Guards the loop above against passing because it had skipped nearly every column.
  EXPECT_GT(numeric_columns, 100u);
  for (const char* wanted : {"nca_cmax", "nca_tmax", "nca_clast", "nca_tlast", "nca_lambda_z",
                             "nca_lambda_z_first", "nca_lambda_z_points", "nca_cl_f", "nca_vz_f",
                             "p1_reason", "nca_reason", "predicted_1", "weighted_residual_1"}) {
    EXPECT_NE(std::find(header.begin(), header.end(), wanted), header.end()) << wanted;
  }
  const auto usubjid = std::find(header.begin(), header.end(), "usubjid") - header.begin();
  for (std::size_t row = 1; row < wide.size(); ++row) ids.insert(wide[row][static_cast<std::size_t>(usubjid)]);
  // The set folds the repeated rows of a subject into one entry. The empty string must occur as
  // well, from rows that carry no identifier.
  EXPECT_EQ(ids, (std::set<std::string>{"", "S-101", "S-102", "S-103", "S-104"}));

  ASSERT_EQ(Run({"export", "ORAL", "--layout", "long"}), 0) << err_.str();
  const auto long_rows = ReadBackStrictly(out_.str());
  ASSERT_GT(long_rows.size(), 1u);
  EXPECT_EQ(long_rows.front()[1], "USUBJID");
  std::set<std::string> codes;
  for (const auto& r : long_rows) {
    // Column 1 is the subject and column 10 the parameter code. Taking one subject shows that a
    // single subject has all the codes wanted below, not just the export as a whole.
    if (r[1] == "S-103") codes.insert(r[10]);
  }
  // CLFO and VZFO are the extravascular codes, expected because the study was imported with the
  // oral route.
  for (const char* code : {"CMAX", "TMAX", "AUCLST", "AUCIFO", "LAMZ", "LAMZHL", "CLFO", "VZFO", "P1", "S1"}) {
    EXPECT_TRUE(codes.count(code)) << code;
  }

  ASSERT_EQ(Run({"export", "ORAL", "--format", "json", "--auc-interval", "0,12"}), 0) << err_.str();
  const std::string json = out_.str();
  EXPECT_NE(json.find("\"usubjid\": \"S-104\""), std::string::npos);
  EXPECT_NE(json.find("\"reasons\": {"), std::string::npos);
  EXPECT_NE(json.find("\"nca_auc_interval\": "), std::string::npos);
  EXPECT_NE(json.find("\"lambda_z_window\": {\"first_time\": "), std::string::npos);
  // Reasons are gathered under "reasons", so no value may turn into an object that opens with its
  // own reason.
  EXPECT_EQ(json.find("{\"reason\""), std::string::npos);
  // JSON has no literal for NaN. The search covers the whole text, so a label or reason containing
  // these three letters would fail it too.
  EXPECT_EQ(json.find("nan"), std::string::npos);

  ASSERT_EQ(Run({"summary", "ORAL"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("geo mean"), std::string::npos);
  EXPECT_NE(out_.str().find("NCA       Cmax "), std::string::npos) << out_.str();
  ASSERT_EQ(Run({"summary", "ORAL", "--format", "csv"}), 0) << err_.str();
  const auto summary = ReadBackStrictly(out_.str());
  bool cmax_of_four = false;
  // Column 2 is the parameter and column 4 the number of subjects. The 7.443 expected in column 12
  // is one of the four concentrations averaged at 2 h above.
  for (const auto& r : summary) cmax_of_four = cmax_of_four || (r[2] == "Cmax" && r[4] == "4" && r[12] == "7.443");
  EXPECT_TRUE(cmax_of_four) << out_.str();
}

TEST_F(RealDataTest, NcaOptionsReachTheExportAndTheSummary) {
  ASSERT_EQ(Run({"import", "oral.csv", "--name", "ORAL", "--route", "oral", "--nominal-times", kNominal}), 0);
  // Before any computation the summary has the analysis of the data alone.
  ASSERT_EQ(Run({"summary", "ORAL", "--format", "csv"}), 0) << err_.str();
  // The leading newline ties the match to the start of a row, so the 1 is the whole first column.
  EXPECT_NE(out_.str().find("\n1,NCA,Cmax,mg/L,4,"), std::string::npos) << out_.str();
  EXPECT_EQ(out_.str().find("MODEL"), std::string::npos);
  ASSERT_EQ(Run({"compute", "ORAL", "--batch", "7/1"}), 0) << err_.str();
  // The excluded 24 h sample does not use up one of the three places: the window still has 3
  // points, from 7 to 12 h.
  ASSERT_EQ(Run({"export", "ORAL", "--format", "json", "--lambda-z-points", "3", "--lambda-z-exclude", "24",
                 "--auc-method", "linear"}),
            0)
      << err_.str();
  // S-101: the last three points before 24 h.
  EXPECT_NE(out_.str().find("\"lambda_z_window\": {\"first_time\": 7, \"last_time\": 12, \"points\": 3"),
            std::string::npos);
  // From 5 h on: S-101 5, S-102 5.03, S-103 6.96 (4.98 is before), S-104 5.05.
  ASSERT_EQ(Run({"summary", "ORAL", "--format", "csv", "--lambda-z-start", "5"}), 0) << err_.str();
  // The number after the count of 4 is the arithmetic mean: (5 + 5.03 + 6.96 + 5.05) / 4 = 5.51.
  EXPECT_NE(out_.str().find("1,NCA,Lambda z lower time,h,4,5.51,"), std::string::npos) << out_.str();
  // Each line breaks one rule: a window of too few points, two window choices at once, an interval
  // that falls or lacks its end, an unknown method or layout, or a format that does not go with
  // the layout or command.
  const std::vector<std::vector<std::string>> usage = {
      {"export", "ORAL", "--lambda-z-points", "2"},
      {"export", "ORAL", "--lambda-z-points", "3", "--lambda-z-start", "1"},
      {"export", "ORAL", "--auc-interval", "4,2"},
      {"export", "ORAL", "--auc-interval", "1"},
      {"export", "ORAL", "--auc-method", "log"},
      {"export", "ORAL", "--layout", "tall"},
      {"export", "ORAL", "--format", "json", "--layout", "long"},
      {"summary", "ORAL", "--format", "json"},
  };
  for (const auto& args : usage) EXPECT_EQ(Run(args), 2) << args[2];
}

TEST_F(RealDataTest, ARecordChangedAfterTheImportShowsNoIdentifier) {
  ASSERT_EQ(Run({"import", "oral.csv", "--name", "ORAL", "--route", "oral", "--nominal-times", kNominal}), 0);
  {
    // The inner block ends the life of `data` before the tool reads the same file.
    DataFile data;
    ASSERT_TRUE(data.Open("ORAL.INP").ok);
    CtRecord r;
    ASSERT_TRUE(data.Read(3, r).ok);
    r.Concentrations[3] = 7;  // as an edit in felkin would
    ASSERT_TRUE(data.Write(3, r).ok);
  }
  ASSERT_EQ(Run({"show", "ORAL"}), 0);
  EXPECT_NE(out_.str().find("subject 1 ID S-101\n"), std::string::npos);
  // Only the edited record loses its identifier; subject 1 keeps its own, and S-102 must not turn
  // up anywhere else in the output.
  EXPECT_NE(out_.str().find("subject 2 \n"), std::string::npos) << out_.str();
  EXPECT_EQ(out_.str().find("S-102"), std::string::npos);
}

TEST_F(RealDataTest, ComputeRefusesAModelOfAnotherRouteAndExplainsFailedRecords) {
  ASSERT_EQ(Run({"import", "oral.csv", "--name", "ORAL", "--route", "oral", "--nominal-times", kNominal}), 0);
  EXPECT_EQ(Run({"compute", "ORAL", "--batch", "4/1"}), 2);
  EXPECT_EQ(err_.str(),
            "felktool: study ORAL: model 4 does not fit extravascular data: the study's route takes "
            "models 6-9 and 12\n");
  // The refusal has to come before a results file is created.
  EXPECT_FALSE(std::filesystem::exists("ORAL.OUT"));

  // Three points are too few for the six parameters of model 8.
  std::ofstream("short.csv") << "id,time,conc,dose\nA,1,4,10\nA,2,3,10\nA,4,1,10\n";
  ASSERT_EQ(Run({"import", "short.csv", "--name", "SHORT", "--route", "oral"}), 0) << err_.str();
  // Exit code 1 reports a computation that ran and failed, while a request refused beforehand, as
  // with model 4 above, gives 2.
  EXPECT_EQ(Run({"compute", "SHORT", "--batch", "8/1"}), 1);
  // The 8 after "record" is a position in the results file; the other is the model asked for with
  // --batch.
  EXPECT_NE(out_.str().find("record 8: subject fit of group 1 subject 1, model 8: computation "
                            "failed: 3 points are too few for the 6 parameters of model 8\n"),
            std::string::npos)
      << out_.str();
  EXPECT_NE(err_.str().find("failed; their lines say why"), std::string::npos);
}

}  // namespace
}  // namespace felk::tool
