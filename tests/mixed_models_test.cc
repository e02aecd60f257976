// A batch study whose first group ended with two models, and a study not yet computed, through
// the real launcher and output program. The results records are written directly, so the
// models and parameters are the ones chosen here, whatever the fitters would make of the data.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "testing/computed_study_fixture.h"
#include "tests/e2e_support.h"

namespace felk::e2e {
namespace {

using testing::FitResult;
using testing::MakeTitle;
using testing::MomentResult;

struct Subject {
  int model;  // 6 (with lag time) or 7
  std::vector<float> params;  // A, ke, ka (, lag time)
};

// Group 1 (dose 100): subjects 1 and 3 fitted with model 6, 2 and 4 with model 7. Group 2
// (dose 200): two subjects of model 7.
const std::vector<Subject> kGroup1 = {{6, {10, 0.2f, 1.0f, 0.5f}},
                                      {7, {12, 0.25f, 1.5f}},
                                      {6, {14, 0.3f, 1.2f, 0.3f}},
                                      {7, {16, 0.35f, 2.5f}}};
const std::vector<Subject> kGroup2 = {{7, {20, 0.2f, 1.0f}}, {7, {24, 0.3f, 2.0f}}};

CtRecord SubjectCurve(int group, float dose, const Subject& s) {
  return testing::AbsorptionCurve(group, dose, s.params[0], s.params[1], s.params[2],
                                  s.model == 6 ? s.params[3] : 0);
}

// Oral study MIXED, FitsPerGroup 6: mean fit record 1, subject fits 15-20, their moments 21-26.
void WriteMixedStudy(const std::string& dir) {
  WriteBytes(dir + "/SIMPLE", "0\r\n");
  std::vector<CtRecord> data = {SubjectCurve(1, 100, kGroup1[1]), SubjectCurve(2, 200, kGroup2[0])};
  std::vector<std::pair<int, ResultsRecord>> results = {
      {1, FitResult(1, 7, 0, 1, 3, 0.5f, {12, 0.25f, 1.5f})}};
  int data_no = 3, record_no = 15;
  for (const auto& [group, dose, subjects] :
       {std::tuple{1, 100.0f, kGroup1}, std::tuple{2, 200.0f, kGroup2}}) {
    for (const Subject& s : subjects) {
      data.push_back(SubjectCurve(group, dose, s));
      const int params = static_cast<int>(s.params.size());
      results.push_back({record_no, FitResult(data_no, s.model, 1, 1, params, 0.4f, s.params)});
      results.push_back({record_no + 6, MomentResult(data_no)});
      ++data_no;
      ++record_no;
    }
  }
  testing::WriteStudy(dir + "/MIXED", MakeTitle(2, {4, 2}, {100, 200}), data, results);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int Find(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
  for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i) {
    if (lines[i] == text) return i;
  }
  return -1;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A row's label ("Mean", "S.D.", "S.E." or a subject number) and the numbers after it.
void ExpectRow(const std::string& row, const std::string& label,
               const std::vector<double>& expected) {
  std::istringstream in(row);
  std::string printed_label;
  in >> printed_label;
  ASSERT_EQ(printed_label, label) << row;
  std::vector<double> printed;
  for (double v; in >> v;) printed.push_back(v);
  ASSERT_EQ(printed.size(), expected.size()) << row;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(printed[i], expected[i], 1e-4 + 1e-6 * std::fabs(expected[i]))
        << row << ", value " << i + 1;
  }
}

const std::string kModel6 = "Model :One-compartment Model with 1st Order Absrption and Lag Time";
const std::string kModel7 = "Model :   One-compartment Model with 1st Order Absrption ";

// The seven secondary values of models 6 and 7, worked out from the formulas.
std::vector<double> Secondary(const Subject& s, double dose) {
  const double a = s.params[0], ke = s.params[1], ka = s.params[2];
  const double lag = s.model == 6 ? s.params[3] : 0;
  const double tp = std::log(ka / ke) / (ka - ke);
  const double auc = a / ke - a / ka;
  return {std::log(2.0) / ka,  std::log(2.0) / ke,   tp + lag,
          a * (std::exp(-ke * tp) - std::exp(-ka * tp)),
          auc,                 dose / auc,           ka / ((ka - ke) * a) * dose};
}

std::vector<double> MeanOf(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<double> mean;
  for (std::size_t i = 0; i < x.size(); ++i) mean.push_back((x[i] + y[i]) / 2);
  return mean;
}

TEST(MixedModels, EachModelOfAGroupGetsItsOwnBlock) {
  const std::string dir = FreshDir("mixed_models");
  WriteMixedStudy(dir);
  const ProgramRun run = RunProgram("felk", dir, Keys("mixed_models"));
  EXPECT_EQ(run.exit_status, 0) << run.Describe();
  const std::vector<std::string> lp = Lines(Printer(dir));

  // The criteria table names both models.
  int at = Find(lp, "              CRITERIA FOR GOODNESS OF FITTING FOR BATCH DATA");
  ASSERT_GE(at, 0) << Printer(dir);
  EXPECT_EQ(lp[at + 2], kModel6);
  EXPECT_EQ(lp[at + 3], kModel7);
  EXPECT_EQ(lp[at + 4], " ");

  // Primary parameters: the table opens with the model-6 block of group 1 (subjects 1 and 3,
  // four parameters), then its model-7 block (subjects 2 and 4, three); group 2 stays under
  // the model-7 labels in force.
  at = Find(lp, "                        PRIMARY PHARMACOKINETIC PARAMETERS:", at);
  ASSERT_GE(at, 0);
  EXPECT_EQ(lp[at + 1], "");
  EXPECT_EQ(lp[at + 2], kModel6);
  EXPECT_EQ(TrimRight(lp[at + 4]), "            A           ke          ka          Lag time");
  EXPECT_EQ(TrimRight(lp[at + 5]), "            ug/ml       1/h         1/h         h");
  EXPECT_EQ(lp[at + 7], "Group  1 ");
  ExpectRow(lp[at + 8], "1", {10, 0.2, 1, 0.5});
  ExpectRow(lp[at + 9], "3", {14, 0.3, 1.2, 0.3});
  EXPECT_EQ(lp[at + 10], std::string(79, '-'));
  // Mean (10 + 14) / 2 = 12; S.D. sqrt(2 x 2^2 / 1) = 2.8284; S.E. 2.8284 / sqrt 2 = 2.
  ExpectRow(lp[at + 11], "Mean", {12, 0.25, 1.1, 0.4});
  ExpectRow(lp[at + 12], "S.D.", {2.8284, 0.0707, 0.1414, 0.1414});
  ExpectRow(lp[at + 13], "S.E.", {2, 0.05, 0.1, 0.1});
  EXPECT_EQ(lp[at + 14], std::string(79, '-'));
  EXPECT_EQ(lp[at + 15], kModel7);
  EXPECT_EQ(TrimRight(lp[at + 17]), "            A           ke          ka");
  EXPECT_EQ(lp[at + 20], "Group  1 ");
  ExpectRow(lp[at + 21], "2", {12, 0.25, 1.5});
  ExpectRow(lp[at + 22], "4", {16, 0.35, 2.5});
  ExpectRow(lp[at + 24], "Mean", {14, 0.3, 2});
  ExpectRow(lp[at + 25], "S.D.", {2.8284, 0.0707, 0.7071});
  ExpectRow(lp[at + 26], "S.E.", {2, 0.05, 0.5});
  EXPECT_EQ(lp[at + 27], std::string(79, '-'));
  EXPECT_EQ(lp[at + 28], "Group  2 ");
  ExpectRow(lp[at + 32], "Mean", {22, 0.25, 1.5});

  // Secondary parameters, page 1 (indices 1-6) and page 2 (7, V/f(c)), the same blocks.
  const std::vector<double> s1 = Secondary(kGroup1[0], 100), s3 = Secondary(kGroup1[2], 100);
  const std::vector<double> s2 = Secondary(kGroup1[1], 100), s4 = Secondary(kGroup1[3], 100);
  const std::vector<double> m6 = MeanOf(s1, s3), m7 = MeanOf(s2, s4);
  // By hand: AUC 40 and 35, CL/f 2.5 and 2.857143, T(peak) 2.011797 + .5 and 1.540327 + .3.
  EXPECT_NEAR(m6[4], 37.5, 1e-5);
  EXPECT_NEAR(m6[5], 2.678571, 1e-5);
  EXPECT_NEAR(m6[2], 2.176062, 1e-5);
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page + 1);
    const std::size_t from = page == 0 ? 0 : 6, count = page == 0 ? 6 : 1;
    const auto part = [&](const std::vector<double>& v) {
      return std::vector<double>(v.begin() + from, v.begin() + from + count);
    };
    at = Find(lp, "              SECONDARY PHARMACOKINETIC PARAMETERS FOR BATCH DATA:", at);
    ASSERT_GE(at, 0);
    const int head = at + (page == 0 ? 1 : 2);  // page 2 has a line of one blank first
    EXPECT_EQ(lp[head], kModel6);
    EXPECT_EQ(TrimRight(lp[head + 2]).substr(8, 8), page == 0 ? "t1/2(ka)" : "V/f(c)");
    EXPECT_EQ(lp[head + 5], " Group  1 ");
    ExpectRow(lp[head + 6], "1", part(s1));
    ExpectRow(lp[head + 7], "3", part(s3));
    ExpectRow(lp[head + 9], "Mean", part(m6));
    EXPECT_EQ(lp[head + 12], kModel7);
    EXPECT_EQ(lp[head + 17], " Group  1 ");
    ExpectRow(lp[head + 18], "2", part(s2));
    ExpectRow(lp[head + 19], "4", part(s4));
    ExpectRow(lp[head + 21], "Mean", part(m7));
    EXPECT_EQ(lp[head + 24], " Group  2 ");
    at = head;
  }
}

// Before any computation the output program says so at once and the launcher comes back.
TEST(MixedModels, AStudyWithoutResultsIsNamedAtTheFileNameQuestion) {
  const std::string dir = FreshDir("no_results");
  WriteBytes(dir + "/SIMPLE", "0\r\n");
  testing::WriteStudy(dir + "/NORES", MakeTitle(2, {2}, {100}),
                      {SubjectCurve(1, 100, kGroup2[0])}, {});
  std::remove((dir + "/NORES.OUT").c_str());
  const ProgramRun run = RunProgram("felk", dir, Keys("no_results"));
  EXPECT_EQ(run.exit_status, 0) << run.Describe();
  const std::string screens = ScreenLog(dir);
  EXPECT_NE(screens.find("║ No results in NORES.OUT:"), std::string::npos) << screens;
  EXPECT_NE(screens.find("║ compute the study first"), std::string::npos);
  EXPECT_EQ(screens.find("OUTPUT  MENU"), std::string::npos);
  EXPECT_EQ(Printer(dir), "");
}

}  // namespace
}  // namespace felk::e2e
