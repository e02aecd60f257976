/*
 * Turns route, algorithm, weight and model codes into the names shown to the user. Algorithm and
 * weight codes go through Pick to a table entry, then through Shown with its blanks or Plain
 * without them; a model takes both name and blanks from its catalog row. An unknown code gives an
 * empty string.
 */
#include "pk/output_names.h"

#include <array>
#include <string_view>

#include "engine/model_catalog.h"

namespace felk {
namespace {

struct ShownName {
  std::string_view Name;
  ScreenPadding Padding;
};

std::string Padded(std::string_view name, ScreenPadding padding) {
  return std::string(static_cast<std::size_t>(padding.Before), ' ') + std::string(name) +
         std::string(static_cast<std::size_t>(padding.After), ' ');
}

template <std::size_t N>
const ShownName* Pick(const std::array<ShownName, N>& names, int index) {
  if (index < 0 || index >= static_cast<int>(N)) return nullptr;
  return &names[static_cast<std::size_t>(index)];
}

// The position in the array is the code, so the order of the entries must not change.
constexpr std::array<ShownName, 4> kAlgorithms = {
    {{"Simplex", {1, 1}}, {"Marquardt", {0, 0}}, {"Harterly", {1, 1}}, {"Stat.Mom.", {1, 0}}}};
// Each entry comes out five characters wide: 1 gets two blanks on either side, 1/C one, 1/C/C
// none.
constexpr std::array<ShownName, 3> kWeights = {{{"1", {2, 2}}, {"1/C", {1, 1}}, {"1/C/C", {0, 0}}}};

std::string Plain(const ShownName* name) { return name ? std::string(name->Name) : ""; }
std::string Shown(const ShownName* name) { return name ? Padded(name->Name, name->Padding) : ""; }

}  // namespace

const std::string& OutputRouteName(int route_code) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string kNone;
  static const std::array<std::string, 3> names = {"intravenous", "infusion", "extravenous"};
  if (route_code < 0 || route_code >= static_cast<int>(names.size())) return kNone;
  return names[static_cast<std::size_t>(route_code)];
}

std::string AlgorithmName(int algorithm_code) { return Shown(Pick(kAlgorithms, algorithm_code)); }
std::string WeightName(int weight_code) { return Shown(Pick(kWeights, weight_code)); }

std::string ModelName(int model_no) {
  const ModelRow* row = FindModel(model_no);
  return row ? Padded(row->Name, row->NamePadding) : "";
}

std::string PlainAlgorithmName(int algorithm_code) {
  return Plain(Pick(kAlgorithms, algorithm_code));
}
std::string PlainWeightName(int weight_code) { return Plain(Pick(kWeights, weight_code)); }

}  // namespace felk
