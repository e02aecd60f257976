/*
 * Turns a comma-separated text file into Profile records and builds the paths of the checked-in
 * sets. LoadValidationSet reads line by line and hands each data line to ParseProfile, which
 * splits it into fields and converts them with the strict number parsers. The first bad line ends
 * the load, and the profiles read before it stay in the caller's vector.
 */
#include "tests/validation/validation_set.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace felk::validation {
namespace {

// A trailing empty field is dropped: "a,b," gives two fields, so a line with nothing after its
// last comma fails the field count.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  return fields;
}

// Appends to `values`, so the caller passes an empty vector; blank text adds nothing and still
// succeeds.
bool ParseNumbers(const std::string& text, std::vector<float>& values) {
  std::stringstream in(text);
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0') return false;
    values.push_back(value);
  }
  return true;
}

bool ParseNumber(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0';
}

// Six scalars, six parameters, then the times and the concentrations, each list space-separated
// within one field.
constexpr std::size_t kFieldCount = 14;

bool ParseProfile(const std::string& line, Profile& p) {
  const std::vector<std::string> f = SplitFields(line);
  if (f.size() != kFieldCount) return false;
  double id, model, route, dose, tinf;
  if (!ParseNumber(f[0], id) || !ParseNumber(f[1], model) || !ParseNumber(f[2], route) ||
      !ParseNumber(f[3], dose) || !ParseNumber(f[4], tinf) || !ParseNumber(f[5], p.NoiseCv)) {
    return false;
  }
  p.Id = static_cast<int>(id);
  p.ModelNo = static_cast<int>(model);
  p.RouteCode = static_cast<int>(route);
  p.Dose = static_cast<float>(dose);
  p.InfusionTime = static_cast<float>(tinf);
  for (std::size_t k = 0; k < 6; ++k) {
    if (!ParseNumber(f[6 + k], p.TrueParams[k])) return false;
  }
  if (!ParseNumbers(f[12], p.Times) || !ParseNumbers(f[13], p.Concentrations)) return false;
  // Times "1 2" with concentrations "1" are refused here, as 2 and 1 values cannot be paired.
  return p.ModelNo >= 1 && p.ModelNo <= 12 && p.RouteCode >= 0 && p.RouteCode <= 2 &&
         !p.Times.empty() && p.Times.size() == p.Concentrations.size() && p.Times.size() <= 30;
}

}  // namespace

bool LoadValidationSet(const std::string& path, std::vector<Profile>& profiles,
                       std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  profiles.clear();
  std::string line;
  bool header_seen = false;
  // Counts skipped lines too, so the number in the error matches the line in the file.
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    if (!header_seen) {
      header_seen = true;
      continue;
    }
    Profile p;
    if (!ParseProfile(line, p)) {
      error = path + " line " + std::to_string(number) + ": not a profile";
      return false;
    }
    profiles.push_back(std::move(p));
  }
  if (profiles.empty()) {
    error = path + ": no profiles";
    return false;
  }
  return true;
}

std::string ValidationSetPath(const std::string& file_name) {
  const char* source = std::getenv("FELK_SOURCE_DIR");
  const std::string root = source != nullptr ? source : FELK_VALIDATION_SOURCE_DIR;
  return root + "/tests/validation/" + file_name;
}

std::string DefaultValidationSetPath() { return ValidationSetPath(kTypicalSet); }

}  // namespace felk::validation
