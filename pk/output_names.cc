/*
 * Translates the numeric codes kept in the study files into the fixed names that are printed. Each
 * function holds its own table and leaves the range check to Pick, so a code outside the table
 * yields an empty name. The returned references point to strings that last for the whole run.
 */
#include "pk/output_names.h"

#include <array>

namespace felk {
namespace {

// Lives at namespace scope because Pick returns a reference to it, and a local string would be
// gone by then.
const std::string kNone;

// The size is deduced from the table, so adding a name widens the accepted range by itself.
template <std::size_t N>
const std::string& Pick(const std::array<std::string, N>& names, int index) {
  if (index < 0 || index >= static_cast<int>(N)) return kNone;
  return names[static_cast<std::size_t>(index)];
}

}  // namespace

const std::string& OutputRouteName(int route_code) {
  static const std::array<std::string, 3> names = {"intravenous", "infusion", "extravenous"};
  return Pick(names, route_code);
}

const std::string& AlgorithmName(int algorithm_code) {
  static const std::array<std::string, 4> names = {" Simplex ", "Marquardt", " Harterly ",
                                                   " Stat.Mom."};
  return Pick(names, algorithm_code);
}

const std::string& WeightName(int weight_code) {
  // The three names are each five characters wide, blanks included, which keeps columns aligned.
  static const std::array<std::string, 3> names = {"  1  ", " 1/C ", "1/C/C"};
  return Pick(names, weight_code);
}

const std::string& ModelName(int model_no) {
  static const std::array<std::string, 12> names = {
      "        One-compartment Model with i.v. Injection",
      "        Two-compartment Model with i.v. Injection",
      "      Three-compartment Model with i.v. Injection",
      "   One-compartment Model with Constant Rate Infusion",
      "   Two-compartment Model with Constant Rate Infusion",
      "One-compartment Model with 1st Order Absrption and Lag Time",
      "   One-compartment Model with 1st Order Absrption ",
      "2-compartment Model with 1st Order Absorption and Lag Time",
      "   Two-compartment Model with 1st Order Absorption",
      "1-compartment Nonlinear Pharmacokinetics , i.v. Injection",
      "1-compartment Nonlinear Pharmacokinetics , i.v. Infusion",
      "1-compartment Nonlinear Pharmacokinetics, 1st Absorption",
  };
  // Model numbers start at 1: model 12 reads entry 11, and model 0 becomes -1, which Pick turns
  // away.
  return Pick(names, model_no - 1);
}

}  // namespace felk
