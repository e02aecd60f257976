// felk_validation: fits the validation sets with the batch computation and prints, per model
// and weight, the fits within reach of the best in-domain point known (0.1 % of an attained
// optimum, 1 % of a limit), the failures, the points outside the model's domain and the fits
// below the best known point; then, for information, each fitter alone from the batch
// computation's initial estimates, without the finish.
//
//   felk_validation [--held-out | --set FILE] [--misses] [--cross-check] [--record]
//
// Without a set it prints the typical set, the hard cases and the Michaelis-Menten set; the
// held-out set only with --held-out. --misses lists every fit not within reach; --cross-check
// runs the second method on every fit and prints how often it agrees with the reference;
// --record also fits the Michaelis-Menten references and writes every better in-domain point
// found into the set's record (SET_best.csv).
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "tests/validation/comparison.h"
#include "tests/validation/fitters_alone.h"

using namespace felk::validation;

namespace {

bool Run(const std::string& path, bool misses, const CompareOptions& options, bool record) {
  std::vector<Profile> profiles;
  KnownPoints known;
  std::string error;
  const std::string known_path = KnownPointsPath(path);
  if (!LoadValidationSet(path, profiles, error) || !LoadKnownPoints(known_path, known, error)) {
    std::cerr << "felk_validation: " << error << "\n";
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<FitComparison> fits;
  if (!CompareWithReference(profiles, known, fits, error, options)) {
    std::cerr << "felk_validation: " << error << "\n";
    return false;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "\n" << profiles.size() << " profiles from " << path << ", " << fits.size()
            << " fits, " << seconds << " s\n";
  PrintSummary(Summarise(profiles, fits), std::cout);
  if (options.CrossCheck) PrintCrossCheck(fits, std::cout);
  PrintFittersAlone(profiles, fits, FitEachFitterAlone(profiles, fits), std::cout);
  if (misses) PrintMisses(profiles, fits, std::cout);
  if (record) {
    if (!SaveKnownPoints(known_path, ImprovedKnownPoints(profiles, fits, known), error)) {
      std::cerr << "felk_validation: " << error << "\n";
      return false;
    }
    std::cout << "recorded " << known_path << "\n";
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> sets;
  bool misses = false, record = false;
  CompareOptions options;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--set" && k + 1 < argc) {
      sets.push_back(argv[++k]);
    } else if (arg == "--held-out") {
      sets.push_back(ValidationSetPath(kHeldOutSet));
    } else if (arg == "--misses") {
      misses = true;
    } else if (arg == "--cross-check") {
      options.CrossCheck = true;
    } else if (arg == "--record") {
      record = options.CrossCheck = options.MmReference = true;
    } else {
      std::cerr << "usage: felk_validation [--held-out | --set FILE] [--misses] [--cross-check]"
                   " [--record]\n";
      return 2;
    }
  }
  if (sets.empty()) {
    sets = {ValidationSetPath(kTypicalSet), ValidationSetPath(kHardSet),
            ValidationSetPath(kMmSet)};
  }
  for (const std::string& path : sets) {
    if (!Run(path, misses, options, record)) return 1;
  }
  return 0;
}
