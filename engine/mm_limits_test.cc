/*
 * Runs fits of model 12 over one fixed curve, each with at most one parameter out of range, and
 * checks that exactly the matching reason comes back, or none.
 */
#include "engine/mm_limits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_test_util.h"

namespace felk {
namespace {

struct LimitCase {
  const char* name;
  std::vector<float> params;  // Vm, Km, V, Ka of model 12
  const char* reason;         // the start of the one reason given; null for none
};

// Concentrations between 0.5 and 8 at times from 0.5 h.
TEST(MichaelisMentenLimitsTest, NamesTheLimitAFitRanTo) {
  // Cmax = 8 and Cmin = 0.5 put the Km limits at 800 and 0.005; times 0.5 to 12 put those of Ka at
  // 200 and about 0.00083. Km = -2 also lies below 0.005, but the early return keeps it to one
  // reason.
  const LimitCase cases[] = {
      {"interior", {4, 3, 10, 1.2f}, nullptr},
      {"Km far above Cmax", {4e5f, 1e5f, 10, 1.2f}, "Km runs to infinity: elimination is linear"},
      {"Km far below Cmin", {4, 1e-4f, 10, 1.2f}, "Km runs to zero"},
      {"Ka too fast for t(1)", {4, 3, 10, 500}, "Ka runs to infinity"},
      {"Ka too slow for t(N)", {4, 3, 0.01f, 1e-4f}, "Ka runs to zero"},
      {"Km below 0", {4, -2, 10, 1.2f}, "Km = -2 is not positive"},
  };
  for (const LimitCase& c : cases) {
    FitWorkspace ws = testing::MakeWorkspace({12, 2, c.params, {0.5f, 1, 2, 4, 8, 12}, 100});
    // Element 0 is filler, as samples count from 1.
    ws.Concentrations = {0, 3, 8, 6, 3, 1, 0.5f};
    const std::vector<std::string> reasons = MichaelisMentenLimits(ws);
    if (c.reason == nullptr) {
      EXPECT_TRUE(reasons.empty()) << c.name << ": " << reasons.front();
    } else {
      ASSERT_EQ(reasons.size(), 1u) << c.name;
      EXPECT_EQ(reasons[0].rfind(c.reason, 0), 0u) << c.name << ": " << reasons[0];
    }
  }
  FitWorkspace linear = testing::MakeWorkspace({7, 2, {10, 0.2f, 1.5f}, {1, 2}, 100});
  EXPECT_TRUE(MichaelisMentenLimits(linear).empty());
}

}  // namespace
}  // namespace felk
