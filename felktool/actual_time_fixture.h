// For tests: a made-up oral study of 12 subjects as a statistics package writes it, each
// subject sampled at its own actual times around the design's nominal times. Several samples
// lie nearer the next nominal time than their own (a 0.5 h sample at 0.77 h, followed by the
// 1 h sample at 1.02 h), so that binning each time to its nearest nominal time fails.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace felk::tool::fixture {

inline const std::vector<double> kNominalTimes = {0, 0.25, 0.5, 1, 2, 3.5, 5, 7, 9, 12, 24};
inline constexpr int kSubjects = 12;
inline constexpr double kDose = 320;

// The actual time of subject s (0-based) at nominal time k.
inline double ActualTime(int s, std::size_t k) {
  if (k == 0) return 0;
  const double nominal = kNominalTimes[k];
  if (s % 3 == 0 && k == 2) return 0.77;  // late: nearer 1 h than 0.5 h
  if (s % 3 == 0 && k == 3) return 1.02;
  if (s % 4 == 1 && k == 5) return 2.6;   // early: nearer 2 h than 3.5 h, after the 2 h one
  const double jitter = 0.02 * ((s * 7 + static_cast<int>(k) * 3) % 5 - 2);
  return nominal + (nominal >= 5 ? 5 * jitter : jitter);
}

inline double Concentration(int s, double t) {
  const double v = 30 + 2 * s, k = 0.08 + 0.005 * s, ka = 1.5 + 0.1 * s;
  return kDose * ka / (v * (ka - k)) * (std::exp(-k * t) - std::exp(-ka * t));
}

inline std::string SubjectId(int s) {
  char id[24];
  std::snprintf(id, sizeof id, "THEO-%02d", s + 1);
  return id;
}

// The time and concentration of subject s at nominal time k as the file writes them.
inline double WrittenTime(int s, std::size_t k) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ActualTime(s, k));
  return std::strtod(text, nullptr);
}
inline double WrittenConc(int s, std::size_t k) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", Concentration(s, WrittenTime(s, k)));
  return std::strtod(text, nullptr);
}

// With `nominal_column`, a column NFRLT of the nominal times; `missing` (a subject, 0-based)
// loses its 3.5 h sample.
inline std::string ActualTimeCsv(bool nominal_column, int missing = -1) {
  std::string csv = "\"Subject\",\"Wt\",\"Dose\",\"Time\",\"conc\"";
  csv += nominal_column ? ",\"NFRLT\"\n" : "\n";
  for (int s = 0; s < kSubjects; ++s) {
    for (std::size_t k = 0; k < kNominalTimes.size(); ++k) {
      if (s == missing && k == 5) continue;
      char row[160];
      std::snprintf(row, sizeof row, "\"%s\",%d,%g,%.2f,%.4f", SubjectId(s).c_str(), 60 + s,
                    kDose, WrittenTime(s, k), WrittenConc(s, k));
      csv += row;
      if (nominal_column) {
        std::snprintf(row, sizeof row, ",%g", kNominalTimes[k]);
        csv += row;
      }
      csv += "\n";
    }
  }
  return csv;
}

}  // namespace felk::tool::fixture
