// The package's side of the validation: every profile fitted under each weight by the batch
// computation of a subject, exactly as felkbat and `felktool compute --batch` run it (initial
// estimates, fitters, statistics), through study files in a temporary folder.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "study_files/data_file.h"
#include "tests/validation/validation_set.h"

namespace felk::validation {

struct PackageFit {
  bool HasResult = false;  // false: the package stored a failed computation
  int AlgorithmCode = 0;
  int ModelNo = 0;  // the model stored (the lag-time rule may have dropped the lag)
  float Wss = 0;
  std::array<float, 6> Params{};
};

// The profile as a data record of dosage group `group` with `subjects` subjects.
CtRecord CurveRecord(const Profile& p, int group, int subjects);

using PackageFits = std::array<PackageFit, 3>;  // by WeightCode

// fits[k] belongs to profiles[k]. False with `error` when a study file cannot be written or
// read back.
bool FitWithBatchComputation(const std::vector<Profile>& profiles, std::vector<PackageFits>& fits,
                             std::string& error);

}  // namespace felk::validation
