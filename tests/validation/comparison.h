// The comparison of the package's batch fits with the reference optima, per model and weight:
// how many fits whose reference optimum is attained end within 0.1 % of its Wss.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "tests/validation/package_batch.h"
#include "tests/validation/reference_fit.h"
#include "tests/validation/validation_set.h"

namespace felk::validation {

// The reference Wss the package must reach, as a relative margin.
constexpr double kWithinMargin = 1e-3;

struct FitComparison {
  std::size_t ProfileIndex = 0;
  int WeightCode = 0;
  ReferenceFit Reference;
  PackageFit Package;
  double Ratio = 0;     // package Wss / reference Wss; +inf for a failed computation
  bool Within = false;  // a result with Wss <= reference Wss * (1 + kWithinMargin)
  // Wss under the reference by more than the margin at a point inside the model's domain: the
  // reference missed an optimum. (A point outside it, such as a negative rate, may well lie
  // lower; the reference searches the domain only.)
  bool Below = false;
  std::string PackageVerdict;  // JudgeReferencePoint of the stored parameters
};

ReferenceProblem ProblemOf(const Profile& profile, int weight_code);

// Fits everything both ways. False with `error` when the package's files fail.
bool CompareWithReference(const std::vector<Profile>& profiles, std::vector<FitComparison>& fits,
                          std::string& error);

struct Tally {
  int Fits = 0;      // every fit
  int Attained = 0;  // fits whose reference optimum is attained: the share's denominator
  int Within = 0;    // of those, within the margin
  int Failed = 0;    // of those, a failed computation stored
  int Below = 0;     // of those, below the reference by more than the margin
  std::vector<double> Ratios;  // of those
  double Share() const { return Attained > 0 ? static_cast<double>(Within) / Attained : 1; }
  double MedianRatio() const;
};

struct ValidationSummary {
  std::array<std::array<Tally, 3>, 10> ByModelAndWeight{};  // [model][weight code]
  std::array<Tally, 10> ByModel{};
  Tally Overall;
};

ValidationSummary Summarise(const std::vector<Profile>& profiles,
                            const std::vector<FitComparison>& fits);

// The table: one line per model and weight, a line per model, the overall figure.
void PrintSummary(const ValidationSummary& summary, std::ostream& out);
// One line per fit whose reference optimum is attained but not reached.
void PrintMisses(const std::vector<Profile>& profiles, const std::vector<FitComparison>& fits,
                 std::ostream& out);

}  // namespace felk::validation
