// The validation set: single-dose profiles with their design, dose and true parameters, read from
// the CSV file that make_validation_set.py writes.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace felk::validation {

struct Profile {
  int Id = 0;
  int ModelNo = 1;    // 1 to 12
  int RouteCode = 0;  // 0 i.v. injection, 1 i.v. infusion, 2 extravascular
  float Dose = 0;
  float InfusionTime = 0;
  double NoiseCv = 0;                  // proportional noise the concentrations were drawn with
  std::array<double, 6> TrueParams{};  // P(1..6) in the package's order, unused ones 0
  std::vector<float> Times;            // single precision, as the data file keeps them
  std::vector<float> Concentrations;
};

// Reads the file; lines starting with '#' and the header line are skipped. A malformed line
// gives false and `error` names its line number.
bool LoadValidationSet(const std::string& path, std::vector<Profile>& profiles,
                       std::string& error);

// The checked-in sets: typical designs, hard cases, the Michaelis-Menten models, and the
// held-out set, kept for measuring and never for tuning.
inline constexpr const char* kTypicalSet = "profiles.csv";
inline constexpr const char* kHardSet = "hard_profiles.csv";
inline constexpr const char* kMmSet = "mm_profiles.csv";
inline constexpr const char* kHeldOutSet = "held_out_profiles.csv";

// A checked-in set's path, found through FELK_SOURCE_DIR or the source path compiled in.
std::string ValidationSetPath(const std::string& file_name);
std::string DefaultValidationSetPath();

}  // namespace felk::validation
