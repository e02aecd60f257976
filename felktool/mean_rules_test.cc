#include "felktool/mean_rules.h"

#include <gtest/gtest.h>

#include <fstream>

#include "felktool/subject_ids.h"
#include "testing/scratch_dir.h"

namespace felk::tool {
namespace {

CtRecord Record(int data_no, std::vector<float> times) {
  CtRecord r;
  r.DataNo = data_no;
  r.GroupNo = 1;
  r.PairCount = static_cast<int>(times.size());
  for (std::size_t k = 0; k < times.size(); ++k) {
    r.Times[k] = times[k];
    r.Concentrations[k] = 1;
  }
  return r;
}

// The rules share BASE.IDS with the identifiers: each reader takes its own lines, and a record
// changed since (or a damaged line) gives nothing rather than something wrong.
TEST(MeanRulesTest, KeptBesideTheIdentifiersAndOnlyForUnchangedRecords) {
  ScratchDir dir("mean_rules");
  const std::vector<CtRecord> records = {Record(1, {0, 1, 2}), Record(2, {0, 0.8, 2.1, 3}),
                                         Record(3, {0, 1.1, 1.9})};
  const std::vector<std::string> ids = {"", "S-1", "S-2"};
  const std::vector<std::string> rules = {"the samples paired by their order", "", ""};
  const std::vector<std::vector<int>> slots = {{}, {0, 1, 2, -1}, {0, 1, 2}};
  std::ofstream("B.IDS") << FormatSubjectIds(records, ids) + FormatMeanRules(records, rules, slots)
                         << "slots 3 0123 1 x\n";  // damaged: the earlier line stands
  MeanRules read;
  read.Load("B");
  EXPECT_EQ(read.RuleOf(records[0]), "the samples paired by their order");
  EXPECT_EQ(read.SlotsOf(records[1]), (std::vector<int>{0, 1, 2, -1}));
  EXPECT_EQ(read.SlotsOf(records[2]), (std::vector<int>{0, 1, 2}));
  SubjectIds subject_ids;
  subject_ids.Load("B");
  EXPECT_EQ(subject_ids.IdOf(records[1]), "S-1");

  CtRecord edited = records[0];
  edited.Concentrations[1] = 2;
  EXPECT_EQ(read.RuleOf(edited), "");
  CtRecord shorter = records[1];
  shorter.PairCount = 3;
  EXPECT_FALSE(read.SlotsOf(shorter));
}

}  // namespace
}  // namespace felk::tool
