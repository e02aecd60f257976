// Whole sessions through the launcher: one key stream piped into `felk`, the programs starting
// one another, the study files, the printer file and the screen log checked afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e_support.h"
#include "tests/prepared_study.h"

namespace felk::e2e {
namespace {

constexpr int kGroups = 2;
constexpr int kSubjects = 4;
constexpr int kFitsPerGroup = 9;  // route i.v. injection: models 1-3 times three weights
constexpr int kLastAutoRecord = (kFitsPerGroup + 1) * kGroups + 2 * kSubjects;  // 28

void ExpectWithin(float actual, float expected, float relative, const std::string& what) {
  EXPECT_NEAR(actual, expected, relative * std::fabs(expected)) << what;
}

// The numbers of the row of subject `subject` in group `group` of the secondary-parameter
// pages of the batch printout, page after page, in print order.
std::vector<double> SecondaryRow(const std::string& printer, int group, int subject) {
  std::vector<double> values;
  std::istringstream in(printer);
  bool in_table = false, in_group = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find("SECONDARY PHARMACOKINETIC PARAMETERS FOR BATCH DATA:") != std::string::npos) {
      in_table = true;
    } else if (line.find("PARAMETERS OF STATISTICAL MOMENT") != std::string::npos) {
      in_table = false;
    } else if (in_table && line.rfind(" Group ", 0) == 0) {
      in_group = std::stoi(line.substr(7)) == group;
    } else if (in_table && in_group && line.rfind(" " + std::to_string(subject) + " ", 0) == 0) {
      std::istringstream row(line);
      double v;
      row >> v;  // the subject number
      while (row >> v) values.push_back(v);
    }
  }
  return values;
}

// The numbers of the row of group `group` in the n-th (0-based) table of the moments of the
// mean data: 0 the areas to infinity, 1 those to the last observation.
std::vector<double> MeanMomentRow(const std::string& printer, int table, int group) {
  std::vector<double> values;
  std::istringstream in(printer);
  int seen = -1;
  for (std::string line; std::getline(in, line);) {
    if (line.find("MOMENT ALGORITHM FOR MEAN DATA") != std::string::npos) ++seen;
    if (seen == table && line.rfind("      " + std::to_string(group) + " ", 0) == 0) {
      std::istringstream row(line);
      double v;
      row >> v;  // the group number
      while (row >> v) values.push_back(v);
      break;
    }
  }
  return values;
}

// Values computed here from the stored ones, against a printed row (four decimals).
void ExpectPrintedRow(const std::vector<double>& printed, const std::vector<double>& expected,
                      const std::string& what) {
  ASSERT_EQ(printed.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(printed[i], expected[i], 1e-4 + 1e-6 * std::fabs(expected[i]))
        << what << ", value " << i + 1;
  }
}

TEST(TypicalStudy, SessionEndsAtTheLauncherWithoutComplaint) {
  const PreparedStudy& study = Prepared(Flow::kTypical);
  EXPECT_EQ(study.run.exit_status, 0) << study.run.Describe();
  EXPECT_EQ(study.run.stderr_text, "");
  // Every program of the flow showed its screens, in order, and the launcher came last.
  const std::string log = ScreenLog(study.dir);
  std::size_t at = 0;
  for (const char* header : {"=== felk 1 text", "=== felkin 1 text", "=== felkauto 1 text",
                             "=== felkbat 1 text", "=== felkout 1 text"}) {
    at = log.find(header, at);
    ASSERT_NE(at, std::string::npos) << header;
  }
  EXPECT_NE(log.find("=== felk 1 text", at), std::string::npos);
  EXPECT_EQ(ReadFileBytes(study.dir + "/SIMPLE"), "0\r\n");
}

TEST(TypicalStudy, TitleAndDataFilesHoldWhatWasTyped) {
  const PreparedStudy& study = Prepared(Flow::kTypical);
  const std::string title = ReadFileBytes(study.dir + "/THEOPHYL.tit");
  EXPECT_NE(title.find("\"Drug or File Name\",\"THEOPHYLLINE \"\r\n"), std::string::npos);
  EXPECT_NE(title.find("\"Concentration Unit\",\"ug/ml \"\r\n"), std::string::npos);
  EXPECT_EQ(title.substr(title.find("0,\" i.v.")),
            "0,\" i.v. Injection \",2\r\n2,100,0\r\n2,200,0\r\n");
  const std::string data = ReadFileBytes(study.dir + "/THEOPHYL.inp");
  ASSERT_EQ(data.size(), 6u * 300);
  // DataNo, group and pair count of each record; the first time of every record is .25,
  // carried over from record 1 by pressing Enter.
  const int groups[6] = {1, 2, 1, 1, 2, 2};
  for (int n = 1; n <= 6; ++n) {
    const std::string r = data.substr((n - 1) * 300, 300);
    auto int16 = [&](int at) {
      return static_cast<int>(static_cast<unsigned char>(r[at]) |
                              static_cast<unsigned char>(r[at + 1]) << 8);
    };
    EXPECT_EQ(int16(0), n);
    EXPECT_EQ(int16(10), groups[n - 1]) << n;
    EXPECT_EQ(int16(16), 8) << n;
    EXPECT_EQ(r.substr(18, 4), std::string("\x00\x00\x00\x7f", 4)) << n;  // .25
  }
}

TEST(TypicalStudy, ResultsFileRegionByRegion) {
  const PreparedStudy& study = Prepared(Flow::kTypical);
  const std::string out = study.dir + "/THEOPHYL.out";
  ASSERT_TRUE(Exists(out));
  EXPECT_EQ(ReadFileBytes(out).size(), static_cast<std::size_t>(kLastAutoRecord) * 94);

  struct Expected {
    int first, last;  // record numbers of the region
    int data_no;      // DataNo of the first record; rises by one per record when `step`
    bool step;
    int model, weight, params;  // -1: varies, checked below
    const char* region;
  };
  const Expected regions[] = {
      {1, 9, 1, false, -1, -1, -1, "mean fits of group 1"},
      {10, 18, 2, false, -1, -1, -1, "mean fits of group 2"},
      {19, 20, 1, true, -1, -1, 5, "mean moments"},
      {21, 24, 3, true, 2, 1, 4, "subject fits"},
      {25, 28, 3, true, -1, -1, 5, "subject moments"},
  };
  for (const Expected& e : regions) {
    for (int n = e.first; n <= e.last; ++n) {
      const ResultsRecord r = ReadResult(out, n);
      const std::string what = std::string(e.region) + ", record " + std::to_string(n);
      EXPECT_EQ(r.RecordNo, n) << what;
      EXPECT_EQ(r.DataNo, e.step ? e.data_no + n - e.first : e.data_no) << what;
      EXPECT_TRUE(AllFinite(r)) << what;
      const bool moments = e.params == 5;
      if (moments) {
        EXPECT_EQ(r.AlgorithmCode, kAlgorithmMoments) << what;
      } else {
        EXPECT_TRUE(r.AlgorithmCode == kAlgorithmSimplex || r.AlgorithmCode == kAlgorithmMarquardt)
            << what << ": " << r.AlgorithmCode;
      }
      if (e.first <= 18) {  // (w - 1) * 3 + c within the group
        const int c = (n - e.first) % 3 + 1, w = (n - e.first) / 3 + 1;
        EXPECT_EQ(r.ModelNo, c) << what;
        EXPECT_EQ(r.CompartmentCount, c) << what;
        EXPECT_EQ(r.WeightCode, w - 1) << what;
        EXPECT_EQ(r.ParamCount, 2 * c) << what;
      } else {
        EXPECT_EQ(r.ParamCount, e.params) << what;
        if (e.model >= 0) {
          EXPECT_EQ(r.ModelNo, e.model) << what;
        }
        if (e.weight >= 0) {
          EXPECT_EQ(r.WeightCode, e.weight) << what;
        }
      }
    }
  }

  // The numbers: the curves were typed from A e^(-alpha t) + B e^(-beta t), rounded to three
  // decimals. The fits stop at the precision .001 of the automatic programs, which leaves
  // about a per cent on the parameters; the moments give the area A / alpha + B / beta.
  struct Curve {
    int record;
    float a, alpha, b, beta;
  };
  const Curve curves[] = {{2, 10, 1.5f, 2, .2f},      {11, 20, 1.5f, 4, .2f},
                          {21, 9, 1.4f, 2.2f, .21f},  {22, 11, 1.6f, 1.8f, .19f},
                          {23, 21, 1.5f, 4.2f, .21f}, {24, 19, 1.45f, 3.8f, .19f}};
  for (const Curve& c : curves) {
    const ResultsRecord r = ReadResult(out, c.record);
    const std::string what = "record " + std::to_string(c.record);
    ExpectWithin(r.Params[0], c.a, 0.025f, what + " A");
    ExpectWithin(r.Params[1], c.alpha, 0.025f, what + " alpha");
    ExpectWithin(r.Params[2], c.b, 0.025f, what + " B");
    ExpectWithin(r.Params[3], c.beta, 0.025f, what + " beta");
    const int moments = c.record <= 18 ? 19 + (c.record - 2) / 9 : c.record + kSubjects;
    ExpectWithin(ReadResult(out, moments).Params[0], c.a / c.alpha + c.b / c.beta, 0.01f,
                 "AUC of record " + std::to_string(moments));
  }
}

TEST(TypicalStudy, SecondaryParametersFollowFromThePrimaryOnes) {
  const PreparedStudy& study = Prepared(Flow::kTypical);
  const double ln2 = std::log(2.0);
  // Subjects 1 and 2 of each group: records 21-24, doses 100 and 200.
  for (int n = 21; n <= 24; ++n) {
    const ResultsRecord r = ReadResult(study.dir + "/THEOPHYL.out", n);
    const double a = r.Params[0], alpha = r.Params[1], b = r.Params[2], beta = r.Params[3];
    const double dose = n <= 22 ? 100 : 200;
    const double k21 = (a * beta + b * alpha) / (a + b), k10 = alpha * beta / k21;
    const double auc = a / alpha + b / beta;
    ExpectPrintedRow(SecondaryRow(Printer(study.dir), n <= 22 ? 1 : 2, (n - 21) % 2 + 1),
                     {dose / (a + b), ln2 / alpha, ln2 / beta, k21, k10, alpha + beta - k21 - k10,
                      auc, dose / auc},
                     "record " + std::to_string(n));
  }
}

TEST(TypicalStudy, MomentsToTheLastObservationFollowFromTheStoredAreas) {
  const PreparedStudy& study = Prepared(Flow::kTypical);
  // The last observation of both mean curves is at 12 h: .181 and .363.
  const double last_conc[2] = {.181, .363}, tn = 12;
  for (int g = 1; g <= 2; ++g) {
    const ResultsRecord r = ReadResult(study.dir + "/THEOPHYL.out", 18 + g);
    const double s0 = r.Params[0], s1 = r.Params[1], s2 = r.Params[2], k = r.Params[3];
    const double c = last_conc[g - 1];
    const double a0 = s0 - c / k, a1 = s1 - (tn * c / k + c / (k * k));
    const double a2 = s2 - c * (tn * tn / k + 2 * tn / (k * k) + 2 / (k * k * k));
    const std::string what = "mean of group " + std::to_string(g);
    ExpectPrintedRow(MeanMomentRow(Printer(study.dir), 0, g),
                     {s0, s1, s2, s1 / s0, s2 / s0 - (s1 / s0) * (s1 / s0)},
                     what + ", to infinity");
    ExpectPrintedRow(MeanMomentRow(Printer(study.dir), 1, g),
                     {a0, a1, a2, a1 / a0, a2 / a0 - (a1 / a0) * (a1 / a0)}, what + ", to T[n]");
  }
}

TEST(TypicalStudy, PrinterMatchesTheGoldenListing) {
  const PreparedStudy& study = Prepared(Flow::kTypical);
  ExpectMatchesGolden(Printer(study.dir), "typical_study_printer.txt");
}

TEST(ExtravascularStudy, SixFitsPerGroupAndTheSubjectsWithModelSeven) {
  const PreparedStudy& study = Prepared(Flow::kExtravascular);
  EXPECT_EQ(study.run.exit_status, 0) << study.run.Describe();
  EXPECT_EQ(study.run.stderr_text, "");
  const std::string out = study.dir + "/ORALDRUG.out";
  // FitsPerGroup 6: the one- and two-compartment absorption models alternate over the three
  // weights (1-6), the moments follow (7), then two subject fits (8, 9) and their moments.
  EXPECT_EQ(ReadFileBytes(out).size(), 11u * 94);
  for (int n = 1; n <= 6; ++n) {
    const ResultsRecord r = ReadResult(out, n);
    const std::string what = "record " + std::to_string(n);
    EXPECT_EQ(r.RecordNo, n) << what;
    EXPECT_EQ(r.DataNo, 1) << what;
    EXPECT_EQ(r.WeightCode, (n - 1) / 2) << what;
    EXPECT_EQ(r.CompartmentCount, (n - 1) % 2 + 1) << what;
    EXPECT_TRUE(n % 2 ? (r.ModelNo == 6 || r.ModelNo == 7) : (r.ModelNo == 8 || r.ModelNo == 9))
        << what << " model " << r.ModelNo;
    EXPECT_TRUE(r.HasResult() && AllFinite(r)) << what;
  }
  EXPECT_EQ(ReadResult(out, 7).AlgorithmCode, kAlgorithmMoments);
  // C = A (e^(-k t) - e^(-ka t)) typed to three decimals: A, k and ka come back.
  struct Curve {
    int record, data_no;
    float a, k, ka;
  };
  for (const Curve& c : {Curve{8, 2, 9, .18f, 1.4f}, Curve{9, 3, 11, .22f, 1.6f}}) {
    const ResultsRecord r = ReadResult(out, c.record);
    const std::string what = "record " + std::to_string(c.record);
    EXPECT_EQ(r.DataNo, c.data_no) << what;
    EXPECT_EQ(r.ModelNo, 7) << what;
    EXPECT_EQ(r.ParamCount, 3) << what;
    ExpectWithin(r.Params[0], c.a, 0.025f, what + " A");
    ExpectWithin(r.Params[1], c.k, 0.025f, what + " k");
    ExpectWithin(r.Params[2], c.ka, 0.025f, what + " ka");
    const ResultsRecord m = ReadResult(out, c.record + 2);
    EXPECT_EQ(m.AlgorithmCode, kAlgorithmMoments) << what;
    EXPECT_EQ(m.DataNo, c.data_no) << what;
    ExpectWithin(m.Params[0], c.a / c.k - c.a / c.ka, 0.01f, what + " AUC");
  }
  // The secondary parameters of model 7 from its A, ke and ka (dose 50).
  for (int n = 8; n <= 9; ++n) {
    const ResultsRecord r = ReadResult(out, n);
    const double a = r.Params[0], ke = r.Params[1], ka = r.Params[2], ln2 = std::log(2.0);
    const double peak = std::log(ka / ke) / (ka - ke), auc = a / ke - a / ka;
    ExpectPrintedRow(SecondaryRow(Printer(study.dir), 1, n - 7),
                     {ln2 / ka, ln2 / ke, peak, a * (std::exp(-ke * peak) - std::exp(-ka * peak)),
                      auc, 50 / auc, 50 / (ke * auc)},
                     "record " + std::to_string(n));
  }
  ExpectMatchesGolden(Printer(study.dir), "extravascular_printer.txt");
}

// The record numbers of a nonlinear model (3 fits per group) differ from those of the linear
// computation felkauto stored for this study (9 per group): the batch records must not land
// on the mean-data fits and moments, records 1-20.
TEST(BatchNonlinearFlow, TheMeanDataResultsOfTheStudySurvive) {
  const std::string before = ReadFileBytes(Prepared(Flow::kTypical).dir + "/THEOPHYL.out");
  const PreparedStudy& study = Prepared(Flow::kBatchNonlinear);
  EXPECT_EQ(study.run.exit_status, 0) << study.run.Describe();
  const std::string after = ReadFileBytes(study.dir + "/THEOPHYL.out");
  ASSERT_GE(after.size(), 20u * 94);
  for (int n = 1; n <= 20; ++n) {
    EXPECT_EQ(after.substr((n - 1) * 94, 94), before.substr((n - 1) * 94, 94))
        << "record " << n << " now holds DataNo "
        << ReadResult(study.dir + "/THEOPHYL.out", n).DataNo;
  }
}

// Typing a new study whose drug name gives the base name of an existing study must not
// silently replace it: afterwards the old title, data and results are still in the folder,
// under their own names or as copies.
TEST(NewStudyAgainFlow, TheExistingStudyIsNotLostWithoutAQuestion) {
  const std::string old_dir = Prepared(Flow::kTypical).dir;
  const PreparedStudy& study = Prepared(Flow::kNewStudyAgain);
  EXPECT_EQ(study.run.stderr_text.find("Sanitizer"), std::string::npos) << study.run.Describe();
  const auto files = StudyFiles(study.dir);
  for (const char* name : {"THEOPHYL.tit", "THEOPHYL.inp", "THEOPHYL.out"}) {
    const std::string old_bytes = ReadFileBytes(old_dir + "/" + name);
    const bool kept = std::any_of(files.begin(), files.end(),
                                  [&](const auto& file) { return file.second == old_bytes; });
    EXPECT_TRUE(kept) << name << " of the existing study is gone";
  }
}

TEST(TypicalStudy, TitleMomentsRecordsAndListOfComputationsMatchTheGoldenListing) {
  const PreparedStudy& study = Prepared(Flow::kOutputPrintouts);
  EXPECT_EQ(study.run.exit_status, 0) << study.run.Describe();
  EXPECT_EQ(study.run.stderr_text, "");
  EXPECT_TRUE(StudyFiles(study.dir) == StudyFiles(Prepared(Flow::kTypical).dir));
  ExpectMatchesGolden(Printer(study.dir), "output_printouts_printer.txt");
}

// A key file written with other line ends: "\n" and "\r\n" are one Enter each, also where the
// Enter is the last key a program reads before it starts the next one.
TEST(TypicalStudy, KeyFilesWithOtherLineEndsGiveTheSameStudy) {
  const PreparedStudy& typical = Prepared(Flow::kTypical);
  for (const char* enter : {"\n", "\r\n"}) {
    SCOPED_TRACE(Printable(enter));
    std::string keys;
    for (char c : Keys("typical_study")) keys += c == '\r' ? std::string(enter) : std::string(1, c);
    const std::string dir =
        FreshDir(std::string("line_ends_") + (enter[0] == '\n' ? "lf" : "crlf"));
    const ProgramRun run = RunProgram("felk", dir, keys);
    EXPECT_EQ(run.exit_status, 0) << run.Describe();
    EXPECT_TRUE(StudyFiles(dir) == StudyFiles(typical.dir))
        << DescribeDifference(StudyFiles(typical.dir), StudyFiles(dir));
    EXPECT_TRUE(Printer(dir) == Printer(typical.dir)) << "the printer listing differs";
  }
}

TEST(SpecifiedFlow, EachFitterStoresAboveTheAutomaticRecordsAndIsListed) {
  const std::string before = ReadFileBytes(Prepared(Flow::kTypical).dir + "/THEOPHYL.out");
  const PreparedStudy& study = Prepared(Flow::kSpecified);
  const std::string& dir = study.dir;
  const ProgramRun& run = study.run;
  EXPECT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_EQ(run.stderr_text, "");
  // The suggested storing record is LastAutoRecord.
  EXPECT_NE(ScreenLog(dir).find("Storing Record Number >  28 :"), std::string::npos);

  const std::string out = dir + "/THEOPHYL.out";
  const std::string after = ReadFileBytes(out);
  ASSERT_EQ(after.size(), 31u * 94);
  EXPECT_EQ(after.substr(0, before.size()), before) << "automatic records changed";
  for (int algorithm = 0; algorithm < 3; ++algorithm) {
    const int n = 29 + algorithm;
    const ResultsRecord r = ReadResult(out, n);
    EXPECT_EQ(r.RecordNo, n);
    EXPECT_EQ(r.DataNo, 3);
    EXPECT_EQ(r.AlgorithmCode, algorithm);
    EXPECT_EQ(r.ModelNo, 2);
    EXPECT_EQ(r.WeightCode, 0);
    EXPECT_EQ(r.ParamCount, 4);
    EXPECT_TRUE(AllFinite(r)) << n;
    ExpectWithin(r.Params[0], 9, 0.01f, "A of record " + std::to_string(n));
    ExpectWithin(r.Params[3], .21f, 0.02f, "beta of record " + std::to_string(n));
    if (algorithm == kAlgorithmSimplex) {
      EXPECT_EQ(r.StdErrors[0], 0.0f);
    }
  }
  ExpectMatchesGolden(Printer(dir), "specified_printer.txt");
}

TEST(SimplifiedFlow, OneCurveComputedReportedForTwoWeightsThenTheMenuAgain) {
  const PreparedStudy& study = Prepared(Flow::kSimplified);
  const std::string& dir = study.dir;
  const ProgramRun& run = study.run;
  EXPECT_EQ(run.exit_status, 0) << run.Describe();
  EXPECT_EQ(run.stderr_text, "");

  // One group of one subject; only record 1 of the data file.
  EXPECT_EQ(ReadFileBytes(dir + "/SIMPLE.inp").size(), 300u);
  const std::string title = ReadFileBytes(dir + "/SIMPLE.tit");
  EXPECT_NE(title.find("0,\" i.v. Injection \",1\r\n1,100,0\r\n"), std::string::npos) << title;
  // felkauto computed the mean-data region of one i.v. group: nine fits and the moments.
  const std::string out = dir + "/SIMPLE.OUT";
  EXPECT_EQ(ReadFileBytes(out).size(), 10u * 94);
  for (int n = 1; n <= 9; ++n) EXPECT_TRUE(ReadResult(out, n).HasResult()) << n;

  // The F test picks two compartments: weight 1 prints record 2, then weight 1/C record 5.
  const std::string printer = Printer(dir);
  const std::size_t first = printer.find("   Record No. :  2 ");
  const std::size_t second = printer.find("   Record No. :  5 ");
  ASSERT_NE(first, std::string::npos) << printer;
  ASSERT_NE(second, std::string::npos) << printer;
  EXPECT_LT(first, second);
  ExpectMatchesGolden(printer, "simplified_printer.txt");

  // After "n" the launcher; option 1 then shows the INPUT MENU, since the flag is 0 again.
  const std::string log = ScreenLog(dir);
  const std::size_t ask = log.rfind("Try Another Weight (y/n)");
  ASSERT_NE(ask, std::string::npos);
  const std::size_t launcher = log.find("=== felk 1 text", ask);
  ASSERT_NE(launcher, std::string::npos);
  const std::size_t entry = log.find("=== felkin 1 text", launcher);
  ASSERT_NE(entry, std::string::npos);
  EXPECT_NE(log.find("INPUT  MENU :", entry), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir + "/SIMPLE"), "0\r\n");
}

TEST(AppendFlow, ASubjectAppendedToGroupOneMovesTheSubjectsOfGroupTwo) {
  const std::string old_data = ReadFileBytes(Prepared(Flow::kTypical).dir + "/THEOPHYL.inp");
  const PreparedStudy& study = Prepared(Flow::kAppendSubject);
  EXPECT_EQ(study.run.exit_status, 0) << study.run.Describe();
  const std::string title = ReadFileBytes(study.dir + "/THEOPHYL.tit");
  EXPECT_EQ(title.substr(title.find("0,\" i.v.")),
            "0,\" i.v. Injection \",2\r\n3,100,0\r\n2,200,0\r\n");
  const std::string data = ReadFileBytes(study.dir + "/THEOPHYL.inp");
  ASSERT_EQ(data.size(), 7u * 300);
  EXPECT_EQ(data.substr(0, 4 * 300), old_data.substr(0, 4 * 300));
  // Record 5 is the new subject of group 1 (dose 100); the subjects of group 2 moved up by
  // one with their new numbers.
  EXPECT_EQ(data[5 * 300 - 300 + 10], 1);
  EXPECT_EQ(data.substr(4 * 300 + 22, 4), std::string("\x00\x00\x08\x84", 4));  // c(1) 8.5
  for (int n = 6; n <= 7; ++n) {
    EXPECT_EQ(data[(n - 1) * 300], n);
    EXPECT_EQ(data.substr((n - 1) * 300 + 2, 298), old_data.substr((n - 2) * 300 + 2, 298)) << n;
  }
  EXPECT_EQ(ReadFileBytes(study.dir + "/THEOPHYL.ino"), old_data);
}

TEST(AppendFlow, AThirdGroupTakesRecordThreeAndItsSubjectTheLast) {
  const std::string old_data = ReadFileBytes(Prepared(Flow::kTypical).dir + "/THEOPHYL.inp");
  const PreparedStudy& study = Prepared(Flow::kAppendGroup);
  EXPECT_EQ(study.run.exit_status, 0) << study.run.Describe();
  const std::string title = ReadFileBytes(study.dir + "/THEOPHYL.tit");
  EXPECT_EQ(title.substr(title.find("0,\" i.v.")),
            "0,\" i.v. Injection \",3\r\n2,100,0\r\n2,200,0\r\n1,300,0\r\n");
  const std::string data = ReadFileBytes(study.dir + "/THEOPHYL.inp");
  ASSERT_EQ(data.size(), 8u * 300);
  EXPECT_EQ(data.substr(0, 2 * 300), old_data.substr(0, 2 * 300));
  for (int n : {3, 8}) {
    EXPECT_EQ(data[(n - 1) * 300], n);
    EXPECT_EQ(data[(n - 1) * 300 + 10], 3) << "group of record " << n;
    EXPECT_EQ(data[(n - 1) * 300 + 16], 8) << "pairs of record " << n;
  }
  for (int n = 4; n <= 7; ++n) {
    EXPECT_EQ(data[(n - 1) * 300], n);
    EXPECT_EQ(data.substr((n - 1) * 300 + 2, 298), old_data.substr((n - 2) * 300 + 2, 298)) << n;
  }
}

TEST(OutputScreensFlow, RecordScreensAndPlotsWriteNothing) {
  const PreparedStudy& study = Prepared(Flow::kOutputScreens);
  EXPECT_EQ(study.run.exit_status, 0) << study.run.Describe();
  EXPECT_EQ(study.run.stderr_text, "");
  EXPECT_TRUE(StudyFiles(study.dir) == StudyFiles(Prepared(Flow::kTypical).dir));
  // Record 2 shown screen after screen, then the plots of option 2 and of option 3.
  const std::string log = ScreenLog(study.dir);
  std::size_t at = 0;
  for (const char* text : {"A pharmacokinetic study of THEOPHYLLINE in rat", "Record No. 2",
                           "COMPARISON BETWEEN OBSERVED AND CALCULATED CONCENTRATIONS",
                           "PHARMACOKINETIC PARAMETERS", "graphics plots/felkout-001.png",
                           "graphics plots/felkout-002.png", "The Begining Record No. =",
                           "graphics plots/felkout-005.png", "OUTPUT  MENU", "=== felk 1 text"}) {
    at = log.find(text, at);
    ASSERT_NE(at, std::string::npos) << text;
  }
  EXPECT_EQ(Printer(study.dir), "");
}

TEST(ModifyDeleteFlow, BackupsHoldTheStudyBeforeTheSubjectIsDeleted) {
  const PreparedStudy& before = Prepared(Flow::kTypical);
  const PreparedStudy& study = Prepared(Flow::kModifyDelete);
  EXPECT_EQ(study.run.exit_status, 0) << study.run.Describe();
  EXPECT_EQ(study.run.stderr_text, "");
  const std::string old_title = ReadFileBytes(before.dir + "/THEOPHYL.tit");
  const std::string old_data = ReadFileBytes(before.dir + "/THEOPHYL.inp");
  EXPECT_EQ(ReadFileBytes(study.dir + "/THEOPHYL.tio"), old_title);
  EXPECT_EQ(ReadFileBytes(study.dir + "/THEOPHYL.ino"), old_data);
  EXPECT_EQ(ReadFileBytes(study.dir + "/THEOPHYL.ouo"), ReadFileBytes(before.dir + "/THEOPHYL.out"));
  // Record 3 was confirmed unchanged; subject 4 (record 6, the last) is deleted: group 2
  // keeps one subject and the record reads with PairCount 0; the results stay as they were.
  const std::string title = ReadFileBytes(study.dir + "/THEOPHYL.tit");
  EXPECT_EQ(title.substr(title.find("0,\" i.v.")),
            "0,\" i.v. Injection \",2\r\n2,100,0\r\n1,200,0\r\n");
  const std::string data = ReadFileBytes(study.dir + "/THEOPHYL.inp");
  ASSERT_EQ(data.size(), old_data.size());
  EXPECT_EQ(data.substr(0, 5 * 300), old_data.substr(0, 5 * 300));
  EXPECT_EQ(data.substr(5 * 300 + 16, 2), std::string("\0\0", 2));
  EXPECT_EQ(ReadFileBytes(study.dir + "/THEOPHYL.out"), ReadFileBytes(before.dir + "/THEOPHYL.out"));
}

}  // namespace
}  // namespace felk::e2e
