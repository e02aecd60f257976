/*
 * Reads and writes the best points as comma-separated text, one line per profile id and weight
 * code. Loading clears the map and fills it from the file; saving writes it in key order with 17
 * significant digits, so that a double read back is the same double. The remark and heading lines
 * that saving puts at the top are of the kinds loading skips.
 */
#include "tests/validation/best_known.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace felk::validation {

std::string KnownPointsPath(const std::string& set_path) {
  // The size test keeps size() - 4 from wrapping around on a short name. "a/set.csv" gives
  // "a/set_best.csv", while "set.txt" keeps its ending and gives "set.txt_best.csv".
  const std::string stem = set_path.size() > 4 && set_path.substr(set_path.size() - 4) == ".csv"
                               ? set_path.substr(0, set_path.size() - 4)
                               : set_path;
  return stem + "_best.csv";
}

bool LoadKnownPoints(const std::string& path, KnownPoints& points, std::string& error) {
  points.clear();
  std::ifstream in(path);
  if (!in) return true;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#' || line.rfind("id,", 0) == 0) continue;
    std::stringstream fields(line);
    std::string field;
    std::vector<std::string> f;
    while (std::getline(fields, field, ',')) f.push_back(field);
    KnownPoint point;
    int id = 0, weight = 0;
    // Id, weight, Wss, six parameters in f[3] to f[8] and the source in f[9]; a comma inside the
    // source would make an eleventh field and fail the line.
    bool ok = f.size() == 10;
    try {
      if (ok) {
        id = std::stoi(f[0]);
        weight = std::stoi(f[1]);
        point.Wss = std::stod(f[2]);
        for (std::size_t k = 0; k < 6; ++k) point.Params[k] = std::stod(f[3 + k]);
        point.Source = f[9];
      }
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok || weight < 0 || weight > 2) {
      // The points of the lines before this one stay in the map.
      error = path + " line " + std::to_string(number) + ": not a known point";
      return false;
    }
    // A later line with the same id and weight replaces the earlier one.
    points[{id, weight}] = point;
  }
  return true;
}

bool SaveKnownPoints(const std::string& path, const KnownPoints& points, std::string& error) {
  std::ofstream out(path);
  out << "# The best in-domain point known for each profile and weight, written by\n"
         "# felk_validation --record; the Wss is computed again from p1..p6 when read.\n"
         "id,weight,wss,p1,p2,p3,p4,p5,p6,source\n";
  for (const auto& [key, point] : points) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%d,%d,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%s\n",
                  key.first, key.second, point.Wss, point.Params[0], point.Params[1],
                  point.Params[2], point.Params[3], point.Params[4], point.Params[5],
                  point.Source.c_str());
    out << buffer;
  }
  // Closing flushes what is still buffered, so a write that fails only then shows in the test
  // below, as does a file that could not be opened.
  out.close();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace felk::validation
