/*
 * Turns the text of a rule into two actions and applies them to one subject's samples. Parsing
 * works on a local copy and hands it over only on success. Applying needs two passes, because the
 * action for a sample depends on a Tmax that is known only after all quantified samples have been
 * seen.
 */
#include "felktool/blq_rule.h"

#include <sstream>

namespace felk::tool {
namespace {

bool ParseAction(const std::string& text, BlqAction& action) {
  if (text == "0" || text == "zero") action = BlqAction::Zero;
  else if (text == "drop") action = BlqAction::Drop;
  else if (text == "half-lloq") action = BlqAction::HalfLimit;
  else return false;
  return true;
}

}  // namespace

bool ParseBlqRule(const std::string& text, BlqRule& rule) {
  BlqRule parsed;
  if (ParseAction(text, parsed.before_tmax)) {
    parsed.after_tmax = parsed.before_tmax;
    rule = parsed;
    return true;
  }
  std::stringstream in(text);
  std::string part;
  bool any = false;
  while (std::getline(in, part, ',')) {
    const auto eq = part.find('=');
    if (eq == std::string::npos) return false;
    const std::string side = part.substr(0, eq);
    BlqAction* target = side == "before-tmax" ? &parsed.before_tmax
                        : side == "after-tmax" ? &parsed.after_tmax
                                               : nullptr;
    if (!target || !ParseAction(part.substr(eq + 1), *target)) return false;
    any = true;
  }
  // getline yields no empty part after a final comma, so "before-tmax=0," passes the loop and must
  // be caught here. Testing `any` first keeps back() away from an empty text.
  if (!any || text.back() == ',') return false;
  rule = parsed;
  return true;
}

BlqOutcome ApplyBlqRule(const std::vector<BlqSample>& samples, const BlqRule& rule,
                        std::optional<double> lloq, BlqCounts& counts) {
  BlqOutcome outcome;
  // Tmax of the quantified samples; with none, every sample counts as before it.
  std::optional<double> tmax;
  double cmax = 0;
  for (const BlqSample& s : samples) {
    // The strict comparison keeps the earliest of equal maxima as Tmax.
    if (!s.below_limit && (!tmax || s.conc > cmax)) tmax = s.time, cmax = s.conc;
  }
  for (BlqSample s : samples) {
    if (!s.below_limit) {
      outcome.kept.push_back(s);
      continue;
    }
    // A sample exactly at Tmax takes the after-Tmax action.
    const BlqAction action = !tmax || s.time < *tmax ? rule.before_tmax : rule.after_tmax;
    switch (action) {
      case BlqAction::Zero:
        s.conc = 0;
        // The counts are only added to, so one BlqCounts can total several subjects.
        ++counts.zero;
        outcome.kept.push_back(s);
        break;
      case BlqAction::Drop:
        ++counts.dropped;
        break;
      case BlqAction::HalfLimit: {
        // With an own limit of 0.2 and an lloq of 0.5 the sample becomes 0.1.
        const std::optional<double> limit = s.limit ? s.limit : lloq;
        if (!limit) {
          outcome.error = "line " + std::to_string(s.line) +
                          ": a value below the limit of quantification needs --lloq for half-lloq";
          return outcome;
        }
        s.conc = *limit / 2;
        ++counts.half_limit;
        outcome.kept.push_back(s);
        break;
      }
    }
  }
  return outcome;
}

}  // namespace felk::tool
