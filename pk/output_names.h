// The names the output program prints for routes, algorithms, weights and models.
#pragma once

#include <string>

namespace felk {

// "intravenous", "infusion", "extravenous" for route codes 0-2.
const std::string& OutputRouteName(int route_code);
// " Simplex ", "Marquardt", " Harterly ", " Stat.Mom." for AlgorithmCode 0-3; "" otherwise.
const std::string& AlgorithmName(int algorithm_code);
// "  1  ", " 1/C ", "1/C/C" for WeightCode 0-2; "" otherwise.
const std::string& WeightName(int weight_code);
// The model name of ModelNo 1-12, leading blanks included; "" otherwise.
const std::string& ModelName(int model_no);

}  // namespace felk
