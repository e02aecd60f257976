// The certified three-exponential problems Lanczos1-3 of the NIST StRD nonlinear regression
// collection (public domain, the files in nist/) fitted through the batch computation, as
// `felktool compute --batch 3/1` fits a subject: model 3, weight 1. The stored RSS must lie
// within 5 % of the certified minimum, or within single-precision round-off of the data where
// the certified RSS lies below that.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "tests/validation/package_batch.h"
#include "tests/validation/validation_set.h"

namespace felk::validation {
namespace {

struct Certified {
  Profile Curve;
  double Rss = 0;
};

Certified Read(const std::string& name) {
  Certified c;
  c.Curve.Id = 1;
  c.Curve.ModelNo = 3;
  c.Curve.RouteCode = 0;
  c.Curve.Dose = 1;
  std::ifstream in(ValidationSetPath("nist/" + name + ".dat"));
  EXPECT_TRUE(in) << name;
  std::string line;
  bool data = false;
  while (std::getline(in, line)) {
    if (line.rfind("Residual Sum of Squares:", 0) == 0) {
      c.Rss = std::stod(line.substr(line.find(':') + 1));
    } else if (line.rfind("Data:   y", 0) == 0) {
      data = true;
    } else if (data) {
      std::istringstream fields(line);
      double y = 0, x = 0;
      if (fields >> y >> x) {
        c.Curve.Times.push_back(static_cast<float>(x));
        c.Curve.Concentrations.push_back(static_cast<float>(y));
      }
    }
  }
  EXPECT_EQ(c.Curve.Times.size(), 24u) << name;
  EXPECT_GT(c.Rss, 0) << name;
  return c;
}

// The RSS left by rounding every observation to single precision: one unit in the last place
// of each.
double SingleRoundOff(const Profile& p) {
  double rss = 0;
  for (float y : p.Concentrations) {
    const double ulp = std::nextafter(y, 2 * y + 1) - y;
    rss += ulp * ulp;
  }
  return rss;
}

TEST(Lanczos, TheBatchFitReachesTheCertifiedMinimum) {
  std::vector<Certified> sets = {Read("Lanczos1"), Read("Lanczos2"), Read("Lanczos3")};
  std::vector<Profile> profiles;
  for (Certified& c : sets) {
    c.Curve.Id = static_cast<int>(profiles.size()) + 1;
    profiles.push_back(c.Curve);
  }
  std::vector<PackageFits> fits;
  std::string error;
  ASSERT_TRUE(FitWithBatchComputation(profiles, fits, error)) << error;
  for (std::size_t k = 0; k < sets.size(); ++k) {
    const PackageFit& fit = fits[k][0];
    const double limit = std::max(1.05 * sets[k].Rss, SingleRoundOff(sets[k].Curve));
    std::cout << "Lanczos" << k + 1 << ": stored RSS " << fit.Wss << ", certified " << sets[k].Rss
              << ", ratio " << fit.Wss / sets[k].Rss << ", limit " << limit << "\n";
    ASSERT_TRUE(fit.HasResult) << "Lanczos" << k + 1;
    EXPECT_LE(fit.Wss, limit) << "Lanczos" << k + 1;
  }
}

}  // namespace
}  // namespace felk::validation
