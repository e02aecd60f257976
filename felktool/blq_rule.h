// What becomes of a concentration below the limit of quantification: set to 0, dropped, or set
// to half the limit, with one choice for the samples before the subject's Tmax and one for
// those after it (Tmax of the quantified samples).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace felk::tool {

enum class BlqAction { Zero, Drop, HalfLimit };

struct BlqRule {
  BlqAction before_tmax = BlqAction::Zero;
  BlqAction after_tmax = BlqAction::Drop;
};

// "before-tmax=0,after-tmax=drop" (either part may be left out and keeps its default), or one
// action for both: "zero" (or "0"), "drop", "half-lloq". Returns false for any other text.
bool ParseBlqRule(const std::string& text, BlqRule& rule);

struct BlqSample {
  double time = 0, conc = 0;
  bool below_limit = false;
  std::optional<double> limit;  // the sample's own limit, else the study's
  int line = 0;
  std::optional<double> nominal;  // the nominal time of a file that has a column of them
};

struct BlqCounts {
  int zero = 0, dropped = 0, half_limit = 0;
  int Total() const { return zero + dropped + half_limit; }
};

// Applies the rule to one subject's samples in time order. A half-limit sample needs a limit:
// its own ("<0.05") or `lloq`; without one the result is an error naming the line.
struct BlqOutcome {
  std::vector<BlqSample> kept;
  std::string error;
};
BlqOutcome ApplyBlqRule(const std::vector<BlqSample>& samples, const BlqRule& rule,
                        std::optional<double> lloq, BlqCounts& counts);

}  // namespace felk::tool
