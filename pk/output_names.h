// The names the programs print for routes, algorithms, weights and models. Each is stored
// plain (as felktool and the report write it); the screens and printouts show it centred with
// the blanks they have always had.
#pragma once

#include <string>

namespace felk {

// "intravenous", "infusion", "extravenous" for route codes 0-2.
const std::string& OutputRouteName(int route_code);
// " Simplex ", "Marquardt", " Harterly ", " Stat.Mom." for AlgorithmCode 0-3; "" otherwise.
std::string AlgorithmName(int algorithm_code);
// "  1  ", " 1/C ", "1/C/C" for WeightCode 0-2; "" otherwise.
std::string WeightName(int weight_code);
// The model name of ModelNo 1-12 as the screens show it, leading blanks included; ""
// otherwise.
std::string ModelName(int model_no);

// The same names without the blanks: "Simplex", "1/C" (a model's plain name is the model
// catalog's PlainModelName).
std::string PlainAlgorithmName(int algorithm_code);
std::string PlainWeightName(int weight_code);

}  // namespace felk
