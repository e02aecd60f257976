// The parameter sheet of a record's model: labels and units of the primary parameters (1-6) and
// of the secondary parameters (1-11) with the secondary values derived from the primary ones.
#pragma once

#include <array>
#include <string>

#include "engine/fit_workspace.h"
#include "pk/output_study.h"

namespace felk {

constexpr int kMaxSecondary = 11;

struct ParameterSheet {
  int ModelNo = 0;
  int CompartmentCount = 0;
  int PrimaryCount = 0;    // shown primary parameters: 4 for model 12, else ParamCount
  int SecondaryCount = 0;  // 0 for models 10-12
  std::array<std::string, kMaxParams + 1> PrimaryLabel, PrimaryUnit;        // [1..6]
  std::array<std::string, kMaxSecondary + 1> SecondaryLabel, SecondaryUnit;  // [1..11]
  std::array<float, kMaxSecondary + 1> SecondaryValue{};
  // False where a formula is undefined (division by zero, square root of a negative, overflow):
  // the tables leave that cell blank.
  std::array<bool, kMaxSecondary + 1> SecondaryDefined{};
};

// Labels, units and counts for the model of `record` (no values).
ParameterSheet FillParameterSheet(const UnitStrings& units, const ResultsRecord& record);
// The same with the secondary values, from the record's parameters and the dose and infusion
// time of `data`.
ParameterSheet FillParameterSheet(const UnitStrings& units, const ResultsRecord& record,
                                  const CtRecord& data, float ln2);

}  // namespace felk
