// Helpers for the tests of the computation programs: a fresh study directory per test, study
// fixtures written by the package's own study-file code, curves of known models, and reading
// results records back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "codes/study_codes.h"
#include "engine/michaelis_menten.h"
#include "testing/scratch_dir.h"
#include "testing/study_builder.h"
#include "testing/test_console.h"
#include "study_files/data_file.h"
#include "study_files/results_file.h"
#include "study_files/title_file.h"

namespace felk::testing {

// Runs the test inside a fresh sub-directory of the test's working directory.

struct Curve {
  std::vector<float> t;
  std::vector<float> c;
};

struct GroupFixture {
  float Dose = 100;
  float InfusionTime = 0;
  Curve Mean;
  std::vector<Curve> Subjects;
};

// Writes BASE.TIT and BASE.INP: the groups' mean curves in records 1..G, then the subjects
// group after group.
inline void WriteStudy(const std::string& base, int route,
                       const std::vector<GroupFixture>& groups) {
  std::vector<int> subjects;
  for (const GroupFixture& group : groups) {
    subjects.push_back(static_cast<int>(group.Subjects.size()));
  }
  StudyTitle title = MakeStudyTitle(base, route, subjects);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    title.GroupTable[g].Dose = groups[g].Dose;
    title.GroupTable[g].InfusionTime = groups[g].InfusionTime;
  }
  std::vector<CtRecord> data;
  auto put = [&](const Curve& curve, const GroupFixture& group, int g) {
    CtRecord r;
    r.RouteCode = route;
    r.GroupSubjectCount = static_cast<int>(group.Subjects.size());
    r.Dose = group.Dose;
    r.GroupNo = g;
    r.InfusionTime = group.InfusionTime;
    r.PairCount = static_cast<int>(curve.t.size());
    for (std::size_t k = 0; k < curve.t.size(); ++k) {
      r.Times[k] = curve.t[k];
      r.Concentrations[k] = curve.c[k];
    }
    data.push_back(r);
  };
  for (std::size_t g = 0; g < groups.size(); ++g)
    put(groups[g].Mean, groups[g], static_cast<int>(g + 1));
  for (std::size_t g = 0; g < groups.size(); ++g)
    for (const Curve& s : groups[g].Subjects) put(s, groups[g], static_cast<int>(g + 1));
  WriteStudyFiles(base, title, data);
}

inline const std::vector<float>& SampleTimes() {
  static const std::vector<float> t = {.25f, .5f, 1, 1.5f, 2, 3, 4, 6, 8, 12};
  return t;
}

// Sum of exponentials B(k) e^(-L(k) (t - lag)) at the times (0 before the lag).
inline Curve Exponentials(const std::vector<float>& t, std::vector<std::pair<float, float>> terms,
                          float lag = 0) {
  Curve curve{t, {}};
  for (float ti : t) {
    double c = 0;
    for (auto [b, l] : terms) c += ti > lag ? b * std::exp(-l * (ti - lag)) : 0;
    curve.c.push_back(static_cast<float>(c));
  }
  return curve;
}

// A Michaelis-Menten curve of the route's variant with Vm, Km, V (and Ka).
inline Curve MichaelisMenten(const std::vector<float>& t, int route, float dose,
                             std::vector<float> q) {
  MmSystem system;
  system.RouteCode = route;
  system.Dose = dose;
  for (std::size_t j = 0; j < q.size(); ++j) system.Q[j + 1] = q[j];
  Curve curve{t, std::vector<float>(t.size())};
  const bool ok = MichaelisMentenCurve(system, route == kIntravenous ? dose : 0, curve.t, curve.c);
  EXPECT_TRUE(ok);
  return curve;
}

// Columns from..to of a row of the final screen, as code-page-437 text.
inline std::string ScreenText(const ScriptRun& run, int row, int from, int to) {
  std::string text;
  for (int col = from; col <= to; ++col)
    text += static_cast<char>(
        run.final_screen[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)].ch);
  return text;
}

inline ResultsRecord ReadResult(const std::string& file, int record_no) {
  ResultsFile results;
  ResultsRecord r;
  EXPECT_TRUE(results.Open(file).ok);
  EXPECT_TRUE(results.Read(record_no, r).ok);
  results.Close();
  return r;
}

inline long ResultsRecordCount(const std::string& file) {
  ResultsFile results;
  EXPECT_TRUE(results.Open(file).ok);
  const long n = results.RecordCount();
  results.Close();
  return n;
}

// A record that holds a result: every number finite, no NaN stored.
inline void ExpectFinite(const ResultsRecord& r) {
  for (float v : {r.Wss, r.CorrelationR, r.RSquare, r.GoodnessOfFit, r.MaxAbsError, r.Aic,
                  r.ConvergentPrecision, r.MaxRelErrorPct})
    EXPECT_TRUE(std::isfinite(v)) << "record " << r.RecordNo;
  for (int k = 0; k < r.ParamCount; ++k) EXPECT_TRUE(std::isfinite(r.Params[k]));
}

// A failure record: AlgorithmCode 111 and 0 in every statistic, the precision, P and SE.
inline void ExpectFailure(const ResultsRecord& r) {
  EXPECT_EQ(r.AlgorithmCode, kAlgorithmFailed) << "record " << r.RecordNo;
  for (float v : {r.Wss, r.CorrelationR, r.RSquare, r.GoodnessOfFit, r.MaxAbsError, r.Aic,
                  r.ConvergentPrecision, r.MaxRelErrorPct})
    EXPECT_EQ(v, 0) << "record " << r.RecordNo;
  for (int k = 0; k < r.ParamCount; ++k) {
    EXPECT_EQ(r.Params[k], 0);
    EXPECT_EQ(r.StdErrors[k], 0);
  }
}

}  // namespace felk::testing
