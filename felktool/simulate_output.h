// felktool simulate's output: a short text table, the curve as CSV, or everything as JSON.
#pragma once

#include <ostream>
#include <string>

#include "pk/regimen.h"

namespace felk::tool {

// What the output names besides the regimen's own values.
struct SimulationHeader {
  int record = 0;
  int model = 0;
  std::string model_name;
  RegimenRequest request;
  std::string time_unit, conc_unit, dose_unit, auc_unit;
};

void WriteSimulationText(const SimulationHeader& h, const Regimen& r, std::ostream& out);
void WriteSimulationCsv(const Regimen& r, std::ostream& out);
void WriteSimulationJson(const SimulationHeader& h, const Regimen& r, std::ostream& out);

// One sentence on how the curve was made and whether a Michaelis-Menten steady state was
// reached: also the report's.
std::string SimulationMethod(const Regimen& r, const std::string& time_unit);

}  // namespace felk::tool
