// A study whose subjects each have their own actual sampling times, from import to report:
// by a list of nominal times, by a nominal-time column, and by neither.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "felktool/actual_time_fixture.h"
#include "felktool/report_data.h"
#include "felktool/tool_main.h"
#include "study_files/study_files.h"
#include "testing/scratch_dir.h"

namespace felk::tool {
namespace {

using fixture::kNominalTimes;

class ActualTimes : public ::testing::Test {
 protected:
  void SetUp() override { dir_.emplace("actual_times"); }
  int Run(const std::vector<std::string>& args) {
    // Both streams are emptied first, so a check after Run() sees the text of that command alone.
    out_.str("");
    err_.str("");
    return RunTool(args, out_, err_);
  }
  static void Write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  // Record n counts from 1: in these one-group studies 1 is the mean record and 2 the first
  // subject. The checks are EXPECT because ASSERT cannot be used in a function that returns a
  // value, so a failed read still returns r and the test goes on.
  static CtRecord Record(const std::string& base, int n) {
    DataFile data;
    CtRecord r;
    EXPECT_TRUE(data.OpenForReading(base + ".INP").ok);
    EXPECT_TRUE(data.Read(n, r).ok);
    return r;
  }
  // The mean of the subjects' concentrations at design point k, as the import should take it.
  static double DesignMean(std::size_t k) {
    // Averages the concentrations as rounded in the CSV, not the exact curve, so the rounding of
    // the file does not count as an import error.
    double sum = 0;
    for (int s = 0; s < fixture::kSubjects; ++s) sum += fixture::WrittenConc(s, k);
    return sum / fixture::kSubjects;
  }
  std::ostringstream out_, err_;
  std::optional<ScratchDir> dir_;
};

// The mean record at every nominal time, from the samples the design meant there; the
// subjects keep their actual times.
void ExpectDesignMean(const CtRecord& mean, double (*design_mean)(std::size_t)) {
  // Guards the indexing below; it leaves only this helper, and the calling test continues.
  ASSERT_EQ(mean.PairCount, static_cast<int>(kNominalTimes.size()));
  for (std::size_t k = 0; k < kNominalTimes.size(); ++k) {
    EXPECT_FLOAT_EQ(mean.Times[k], static_cast<float>(kNominalTimes[k])) << k;
    // The 1 + keeps the tolerance above zero at time 0, where the mean is 0; at a mean of 8 it is
    // 9e-4.
    EXPECT_NEAR(mean.Concentrations[k], design_mean(k), 1e-4 * (1 + design_mean(k))) << k;
  }
}

TEST_F(ActualTimes, NominalListAssignsEachSubjectsSamplesInOrder) {
  Write("theo.csv", fixture::ActualTimeCsv(false));
  ASSERT_EQ(Run({"import", "theo.csv", "--name", "THEO", "--route", "oral", "--nominal-times",
                 "0,0.25,0.5,1,2,3.5,5,7,9,12,24"}),
            0)
      << err_.str();
  ExpectDesignMean(Record("THEO", 1), &ActualTimes::DesignMean);
  // Subject 0 has its 0.5 h sample at 0.77 h, nearer to 1 h, so this fails if the import stores
  // nominal times for the subjects.
  EXPECT_FLOAT_EQ(Record("THEO", 2).Times[2], 0.77f);  // THEO-01 keeps its actual times
  const std::string rule =
      "the samples assigned in order to the nominal times 0,0.25,0.5,1,2,3.5,5,7,9,12,24";
  ASSERT_EQ(Run({"show", "THEO"}), 0);
  EXPECT_NE(out_.str().find("mean data: " + rule + "\n"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("ID THEO-10"), std::string::npos);

  // The summary reads computed results, so the compute step has to come first. The single pair
  // 7/3, model 7 with weight 3, serves the study's one group.
  ASSERT_EQ(Run({"compute", "THEO", "--auto", "--batch", "7/3"}), 0) << err_.str();
  ASSERT_EQ(Run({"summary", "THEO"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("group 1: its mean record is " + rule + "\n"), std::string::npos)
      << out_.str();

  report::ReportModel model;
  ASSERT_TRUE(GatherReport("THEO", RecordRange{}, model));
  const report::GroupSection& g = model.groups.at(0);
  EXPECT_EQ(g.mean_rule, rule);
  ASSERT_EQ(g.mean.t.size(), kNominalTimes.size());
  EXPECT_DOUBLE_EQ(g.mean.t.back(), 24);  // to the last nominal time
  // Starts at 1 because each subject's concentration at time 0 is exactly 0, which leaves no
  // spread for the sd check.
  for (std::size_t k = 1; k < g.sd.size(); ++k) {
    EXPECT_EQ(g.mean_n[k], fixture::kSubjects) << k;
    EXPECT_GT(g.sd[k], 0) << k;
  }
  bool subject_heading = false;
  for (const report::RecordSection& r : model.records)
    subject_heading = subject_heading || r.heading.find(": subject THEO-01, group 1") != std::string::npos;
  EXPECT_TRUE(subject_heading);
  EXPECT_EQ(model.study.heading, "A pharmacokinetic study of THEO");
}

TEST_F(ActualTimes, NominalColumnBuildsTheMeanAndTheSubjectsKeepActualTimes) {
  Write("theo.csv", fixture::ActualTimeCsv(true));
  ASSERT_EQ(Run({"import", "theo.csv", "--name", "COL", "--route", "oral"}), 0) << err_.str();
  ExpectDesignMean(Record("COL", 1), &ActualTimes::DesignMean);
  EXPECT_FLOAT_EQ(Record("COL", 2).Times[3], 1.02f);
  ASSERT_EQ(Run({"show", "COL"}), 0);
  EXPECT_NE(out_.str().find("mean data: the samples at the nominal times of column NFRLT\n"),
            std::string::npos);
  // Two sources of nominal times are refused with exit code 1; neither silently takes precedence
  // over the other.
  EXPECT_EQ(Run({"import", "theo.csv", "--name", "BOTH", "--route", "oral", "--nominal-times", "0,1,2"}), 1);
  EXPECT_NE(err_.str().find("--nominal-times and the column NFRLT both give nominal times"),
            std::string::npos);
}

TEST_F(ActualTimes, WithoutNominalTimesTheSamplesArePairedByOrderOrRefused) {
  Write("theo.csv", fixture::ActualTimeCsv(false));
  ASSERT_EQ(Run({"import", "theo.csv", "--name", "PAIR", "--route", "oral"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("group 1: no nominal times given; its mean record pairs the "
                            "subjects' samples by order, at the mean of their actual times\n"),
            std::string::npos)
      << out_.str();
  const CtRecord mean = Record("PAIR", 1);
  ASSERT_EQ(mean.PairCount, 11);
  // The expected time is the mean of the third samples: four subjects at 0.77 h and eight around
  // 0.5 h add up to 7.04 h, so the record should hold about 0.587 h and not the nominal 0.5 h.
  double late = 0;
  for (int s = 0; s < fixture::kSubjects; ++s) late += fixture::WrittenTime(s, 2);
  EXPECT_NEAR(mean.Times[2], late / fixture::kSubjects, 1e-5);
  // Pairing by order picks the same samples as the design did, so the concentration still matches
  // the design mean although the time differs.
  EXPECT_NEAR(mean.Concentrations[2], DesignMean(2), 1e-4 * (1 + DesignMean(2)));
  ASSERT_EQ(Run({"show", "PAIR"}), 0);
  EXPECT_NE(out_.str().find("mean data: the samples paired by their order, at the mean of their "
                            "actual times\n"),
            std::string::npos);

  // One subject without its 3.5 h sample: neither rule can pair the samples.
  Write("gap.csv", fixture::ActualTimeCsv(false, 4));
  // Subject index 4, THEO-05, now has ten samples against eleven for the others, so its later
  // samples would pair one place too early.
  EXPECT_EQ(Run({"import", "gap.csv", "--name", "GAP", "--route", "oral"}), 1);
  EXPECT_NE(err_.str().find("give the design's times with --nominal-times T1,T2,... or a column "
                            "of nominal times (NFRLT, NTIME, NOMTIME or TPT)"),
            std::string::npos)
      << err_.str();
  ASSERT_EQ(Run({"import", "gap.csv", "--name", "GAP", "--route", "oral", "--nominal-times",
                 "0,0.25,0.5,1,2,3.5,5,7,9,12,24"}),
            0)
      << err_.str();
  // The 3.5 h point stays in the mean record even though one subject has no sample there.
  EXPECT_EQ(Record("GAP", 1).PairCount, 11);
}

}  // namespace
}  // namespace felk::tool
