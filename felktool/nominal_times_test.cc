/*
 * Checks the assignment on small cases with known slots, then sends the same two subjects through
 * all three ways of building a mean. Points, slots, rule text and refusal messages are compared
 * exactly. One GroupMean is reused throughout, so the checks also depend on each builder resetting
 * it.
 */
#include "felktool/nominal_times.h"

#include <gtest/gtest.h>

namespace felk::tool {
namespace {

const std::vector<double> kDesign = {0, 0.25, 0.5, 1, 2, 3.5, 5, 7, 9, 12, 24};

TEST(AssignInOrderTest, LeastTotalDistanceKeepsTheOrder) {
  struct Case {
    std::vector<double> times, slots;
    std::vector<int> expected;
  } cases[] = {
      // 0.77 is nearer 1 than 0.5, but 1.02 needs the 1 h slot: it is the 0.5 h sample.
      {{0, 0.37, 0.77, 1.02, 2.05, 3.4, 5.1, 7.2, 8.9, 12.1, 23.7}, kDesign,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      // A missed sample leaves its slot empty.
      {{0, 0.3, 1.1, 2}, kDesign, {0, 1, 3, 4}},
      // Two samples late by more than a slot's width: each moves on by one.
      {{0.02, 0.6, 1.2}, {0, 0.5, 1}, {0, 1, 2}},
      // A tie goes to the earlier slot.
      {{1.5}, {1, 2}, {0}},
      {{}, {1, 2}, {}},
  };
  for (const Case& c : cases) {
    std::vector<int> slot_of;
    ASSERT_TRUE(AssignInOrder(c.times, c.slots, slot_of));
    EXPECT_EQ(slot_of, c.expected) << c.times.size() << " times";
  }
  std::vector<int> slot_of;
  // Three times cannot go into two slots when each slot takes at most one.
  EXPECT_FALSE(AssignInOrder({0, 1, 2}, {0, 1}, slot_of));
}

// c must be at least as long as t. Samples beyond the end of nominal get no nominal time.
SubjectCurve Curve(const std::string& id, std::vector<double> t, std::vector<double> c,
                   std::vector<double> nominal = {}) {
  SubjectCurve curve{id, {}};
  for (std::size_t k = 0; k < t.size(); ++k) {
    BlqSample s{t[k], c[k], false, {}, static_cast<int>(k + 2), {}};
    if (k < nominal.size()) s.nominal = nominal[k];
    curve.samples.push_back(s);
  }
  return curve;
}

TEST(NominalMeanTest, ListColumnAndOrder) {
  const std::vector<SubjectCurve> subjects = {
      Curve("A", {0, 0.37, 0.77, 1.02, 2.05}, {0, 4, 6, 5, 3}, {0, 0.25, 0.5, 1, 2}),
      Curve("B", {0.02, 0.27, 0.52, 0.98, 1.96}, {0, 2, 4, 3, 1}, {0, 0.25, 0.5, 1, 2})};
  GroupMean mean;
  ASSERT_TRUE(AssignedNominalMean(subjects, "1", {0, 0.25, 0.5, 1, 2, 3}, mean).ok);
  ASSERT_EQ(mean.points.size(), 5u);  // 3 h holds no sample
  EXPECT_DOUBLE_EQ(mean.points[2].time, 0.5);
  // The third samples, 6 of A and 4 of B, average 5, although A's was taken at 0.77.
  EXPECT_DOUBLE_EQ(mean.points[2].conc, 5);
  EXPECT_EQ(mean.slots[0], (std::vector<int>{0, 1, 2, 3, 4}));

  // A already has five samples for three times, so the call ends before B is looked at.
  const Status more = AssignedNominalMean(subjects, "1", {0, 1, 2}, mean);
  EXPECT_EQ(more.message, "subject A has 5 samples for 3 nominal times (its times: 0, 0.37, 0.77, 1.02, 2.05)");

  ASSERT_TRUE(ColumnNominalMean(subjects, "1", "NFRLT", mean).ok);
  ASSERT_EQ(mean.points.size(), 5u);
  EXPECT_DOUBLE_EQ(mean.points[4].time, 2);
  EXPECT_DOUBLE_EQ(mean.points[4].conc, 2);
  EXPECT_EQ(mean.rule, "the samples at the nominal times of column NFRLT");
  const std::vector<SubjectCurve> twice = {
      Curve("A", {0, 0.3, 0.6, 1}, {0, 1, 2, 3}, {0, 0.5, 0.5, 1})};
  EXPECT_EQ(ColumnNominalMean(twice, "1", "NTIME", mean).message,
            "line 4: subject A has two samples at nominal time 0.5 (lines 3 and 4)");

  ASSERT_TRUE(OrderPairedMean(subjects, mean));
  // Pairing by order keeps the actual times, so this point lies at 0.645 and not at the nominal
  // 0.5.
  EXPECT_DOUBLE_EQ(mean.points[2].time, (0.77 + 0.52) / 2);
  EXPECT_DOUBLE_EQ(mean.points[2].conc, 5);
  // A has five samples and C two, so no pairing is possible.
  const std::vector<SubjectCurve> uneven = {subjects[0], Curve("C", {0, 1}, {0, 1})};
  EXPECT_FALSE(OrderPairedMean(uneven, mean));
}

}  // namespace
}  // namespace felk::tool
