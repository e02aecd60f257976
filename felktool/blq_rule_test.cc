#include "felktool/blq_rule.h"

#include <gtest/gtest.h>

#include <cmath>

#include "felktool/nca.h"

namespace felk::tool {
namespace {

TEST(BlqRuleTest, ParsesBothSidesOrOneActionForBoth) {
  const struct {
    const char* text;
    bool ok;
    BlqAction before, after;
  } cases[] = {
      {"before-tmax=0,after-tmax=drop", true, BlqAction::Zero, BlqAction::Drop},
      {"after-tmax=half-lloq", true, BlqAction::Zero, BlqAction::HalfLimit},
      {"before-tmax=drop", true, BlqAction::Drop, BlqAction::Drop},
      {"zero", true, BlqAction::Zero, BlqAction::Zero},
      {"half-lloq", true, BlqAction::HalfLimit, BlqAction::HalfLimit},
      {"drop", true, BlqAction::Drop, BlqAction::Drop},
      {"", false, {}, {}},
      {"before-tmax=1", false, {}, {}},
      {"during=0", false, {}, {}},
      {"before-tmax=0,", false, {}, {}},
  };
  for (const auto& c : cases) {
    BlqRule rule;
    ASSERT_EQ(ParseBlqRule(c.text, rule), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(rule.before_tmax, c.before) << c.text;
    EXPECT_EQ(rule.after_tmax, c.after) << c.text;
  }
}

// An oral profile with BLQ (LLOQ 0.5) before the dose and at the end:
// 0 BLQ, 1: 4, 2: 8, 4: 4, 6: 2, 8: 1, 10 BLQ.
std::vector<BlqSample> Profile() {
  std::vector<BlqSample> s;
  const double t[] = {0, 1, 2, 4, 6, 8, 10}, c[] = {0, 4, 8, 4, 2, 1, 0};
  for (int i = 0; i < 7; ++i) s.push_back({t[i], c[i], i == 0 || i == 6, std::nullopt, i + 2, {}});
  return s;
}

NcaResult Analyse(const std::vector<BlqSample>& kept) {
  std::vector<float> t, c;
  for (const BlqSample& s : kept) t.push_back(static_cast<float>(s.time)), c.push_back(static_cast<float>(s.conc));
  return NonCompartmentalAnalysis({t, c, 2, 100, 0}, {}, {});
}

TEST(BlqRuleTest, WorkedCaseOfTheUsualRuleAndItsVariants) {
  const double ln2 = std::log(2.0);
  // The usual rule: 0 before Tmax, dropped after. Up 0->1->2 linearly (2 + 6), then halving
  // every 2 h: 8/ln2 + 4/ln2 + 2/ln2; the tail from Clast = 1 with k = ln2/2 adds 2/ln2.
  BlqCounts counts;
  BlqOutcome usual = ApplyBlqRule(Profile(), BlqRule{}, 0.5, counts);
  ASSERT_TRUE(usual.error.empty());
  ASSERT_EQ(usual.kept.size(), 6u);
  EXPECT_EQ(counts.zero, 1);
  EXPECT_EQ(counts.dropped, 1);
  NcaResult r = Analyse(usual.kept);
  EXPECT_NEAR(*r.auc_last.value, 8 + 14 / ln2, 1e-5);
  EXPECT_NEAR(*r.auc_inf_obs.value, 8 + 16 / ln2, 1e-5);
  EXPECT_NEAR(*r.lambda_z.value, ln2 / 2, 1e-6);

  // Zero after Tmax too: Tlast stays at 8, so the areas are the same.
  BlqOutcome zero = ApplyBlqRule(Profile(), {BlqAction::Zero, BlqAction::Zero}, 0.5, counts);
  EXPECT_EQ(zero.kept.size(), 7u);
  EXPECT_NEAR(*Analyse(zero.kept).auc_last.value, 8 + 14 / ln2, 1e-5);

  // Half the limit before Tmax: the first interval is (0.25 + 4) / 2.
  BlqOutcome half = ApplyBlqRule(Profile(), {BlqAction::HalfLimit, BlqAction::Drop}, 0.5, counts);
  EXPECT_EQ(half.kept.front().conc, 0.25);
  EXPECT_NEAR(*Analyse(half.kept).auc_last.value, 2.125 + 6 + 14 / ln2, 1e-5);

  // A sample's own limit ("<0.2") wins over --lloq; without either half-lloq has no value.
  std::vector<BlqSample> own = Profile();
  own.front().limit = 0.2;
  EXPECT_EQ(ApplyBlqRule(own, {BlqAction::HalfLimit, BlqAction::Drop}, 0.5, counts).kept.front().conc, 0.1);
  EXPECT_EQ(ApplyBlqRule(Profile(), {BlqAction::HalfLimit, BlqAction::Drop}, std::nullopt, counts).error,
            "line 2: a value below the limit of quantification needs --lloq for half-lloq");
}

}  // namespace
}  // namespace felk::tool
