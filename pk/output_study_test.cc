// The study as the output program reads it.
#include "pk/output_study.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "testing/curve_fixture.h"
#include "testing/test_console.h"

namespace felk {
namespace {

using testing_fixture::Curve;
using testing_fixture::FitRecord;
using testing_fixture::StudyPlan;
using testing_fixture::WriteStudy;

// After groups or subjects are appended or deleted, the results keep their numbers: a record
// whose data number or kind no longer fits its place reads as never written, so that no table
// shows it as the result of another curve. One group of 2 subjects: mean fits 1-9, mean moments
// 10, subject fits 11-12 (data 2, 3), subject moments 13-14.
TEST(OutputStudyTest, RecordsThatNoLongerFitTheirPlaceReadAsEmpty) {
  ScratchDir dir("curve_misplaced");
  StudyPlan plan;
  plan.subjects = {2};
  const Curve curve{{{1, 4}, {8, 0.5f}}};
  plan.curves = {curve, curve, curve};
  ResultsRecord moments = FitRecord(2, 0, {20, 60, 400, 0.5f, 0}, -1, 0, kAlgorithmMoments);
  plan.results = {{1, FitRecord(1, 1, {10, 0.5f})},   // in place
                  {2, FitRecord(2, 2, {10, 0.5f})},   // another curve's fit
                  {11, FitRecord(2, 1, {10, 0.5f})},  // in place
                  {12, FitRecord(4, 1, {10, 0.5f})},  // a subject moved away
                  {13, moments},                      // in place (subject 1's moments)
                  {14, FitRecord(3, 1, {10, 0.5f})}}; // a fit where moments belong
  OutputStudy study = WriteStudy(plan);
  struct Case {
    int record_no;
    bool shown;
  };
  for (const Case& c : {Case{1, true}, Case{2, false}, Case{11, true}, Case{12, false},
                        Case{13, true}, Case{14, false}}) {
    ResultsRecord r;
    ASSERT_TRUE(ReadResults(study, c.record_no, r).status.ok);
    EXPECT_EQ(r.RecordNo == c.record_no, c.shown) << c.record_no;
  }
}

// A damaged record is named in `damage` so that the listing can report it; a file that is not
// there fails the read without being called damaged. One group of 2 subjects: record 11 fits
// data record 2 (subject 1), whose pair count is made 31.
TEST(OutputStudyTest, ReadsNameDamagedRecordsAndOnlyThem) {
  ScratchDir dir("record_damage");
  StudyPlan plan;
  plan.subjects = {2};
  const Curve curve{{{1, 4}, {8, 0.5f}}};
  plan.curves = {curve, curve, curve};
  plan.results = {{1, FitRecord(1, 1, {10, 0.5f})}, {11, FitRecord(2, 1, {10, 0.5f})}};
  OutputStudy study = WriteStudy(plan);
  {
    std::fstream inp("TEST.INP", std::ios::in | std::ios::out | std::ios::binary);
    inp.seekp(kCtRecordLength + 16);  // PairCount of record 2
    inp.put(31).put(0);
  }
  CtRecord data;
  const RecordRead damaged = ReadData(study, 2, data);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(damaged.damage.message, "Record 2 of TEST.INP is damaged");
  EXPECT_TRUE(ReadData(study, 1, data).damage.ok);

  RunScripted(
      [&](Platform& platform) {
        const RecordRead loaded = LoadRecord(platform, study, 11);
        EXPECT_TRUE(loaded);  // the fit is shown, its data as empty
        EXPECT_EQ(study.Data.PairCount, 0);
        EXPECT_EQ(loaded.damage.message, "Record 2 of TEST.INP is damaged");
        EXPECT_TRUE(LoadRecord(platform, study, 1).damage.ok);

        const RecordRead refused = LoadRecord(platform, study, 0);
        EXPECT_FALSE(refused);
        EXPECT_TRUE(refused.damage.ok);
        return 0;
      },
      "felkout", "");

  ASSERT_EQ(std::remove("TEST.INP"), 0);
  const RecordRead missing = ReadData(study, 1, data);
  EXPECT_FALSE(missing);
  EXPECT_TRUE(missing.damage.ok);
}

}  // namespace
}  // namespace felk
