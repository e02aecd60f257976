// The route and weight codes a study stores (in its title file, data and results records) and
// every layer reads. The numbers are those of the files.
#pragma once

namespace felk {

enum Route : int {
  kIntravenous = 0,    // bolus
  kInfusion = 1,       // constant-rate infusion
  kExtravascular = 2,  // first-order absorption
};

enum Weight : int {
  kWeightOne = 0,              // 1
  kWeightInverseC = 1,         // 1/C
  kWeightInverseCSquared = 2,  // 1/C^2
};

}  // namespace felk
