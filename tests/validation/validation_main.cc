// felk_validation: fits the validation set with the batch computation and with the reference
// fitter and prints, per model and weight, the share of fits within 0.1 % of the reference Wss.
//
//   felk_validation [--set FILE] [--misses] [--excluded]
//
// --misses lists every attained fit the package did not reach, --excluded every fit whose
// reference optimum is not attained, with the reason.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

#include "tests/validation/comparison.h"

using namespace felk::validation;

int main(int argc, char** argv) {
  std::string path = DefaultValidationSetPath();
  bool misses = false, excluded = false;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--set" && k + 1 < argc) {
      path = argv[++k];
    } else if (arg == "--misses") {
      misses = true;
    } else if (arg == "--excluded") {
      excluded = true;
    } else {
      std::cerr << "usage: felk_validation [--set FILE] [--misses] [--excluded]\n";
      return 2;
    }
  }
  std::vector<Profile> profiles;
  std::string error;
  if (!LoadValidationSet(path, profiles, error)) {
    std::cerr << "felk_validation: " << error << "\n";
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<FitComparison> fits;
  if (!CompareWithReference(profiles, fits, error)) {
    std::cerr << "felk_validation: " << error << "\n";
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::cout << profiles.size() << " profiles from " << path << ", " << fits.size()
            << " fits, " << seconds << " s\n";
  PrintSummary(Summarise(profiles, fits), std::cout);
  std::map<std::string, int> reasons;
  for (const FitComparison& f : fits) {
    if (!f.Reference.Attained) ++reasons[f.Reference.Verdict];
  }
  std::cout << "not attained:";
  for (const auto& [reason, count] : reasons) std::cout << " " << reason << " " << count << ";";
  std::cout << "\n";
  int outside = 0;
  for (const FitComparison& f : fits) {
    outside += f.Reference.Attained && f.Package.HasResult && !f.PackageVerdict.empty() &&
                       f.Package.Wss < f.Reference.Wss * (1 - kWithinMargin)
                   ? 1
                   : 0;
  }
  std::cout << "attained fits stored below the reference at a point outside the model's domain: "
            << outside << "\n";
  if (misses) PrintMisses(profiles, fits, std::cout);
  if (excluded) {
    for (const FitComparison& f : fits) {
      if (f.Reference.Attained) continue;
      const Profile& p = profiles[f.ProfileIndex];
      std::printf("excluded: profile %3d model %d weight %d reference %.7g package %.7g: %s\n",
                  p.Id, p.ModelNo, f.WeightCode, f.Reference.Wss,
                  static_cast<double>(f.Package.Wss), f.Reference.Verdict.c_str());
    }
  }
  return 0;
}
