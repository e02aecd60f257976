#include "pk/peak_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/models.h"

namespace felk {
namespace {

ResultsRecord Record(int model, std::vector<float> params) {
  ResultsRecord rec;
  rec.ModelNo = model;
  rec.ParamCount = static_cast<int>(params.size());
  for (std::size_t k = 0; k < params.size(); ++k) rec.Params[k] = params[k];
  return rec;
}

// Observations at `scale` times the hours of an ordinary oral or infusion study.
CtRecord Data(float scale, float infusion = 0) {
  CtRecord d;
  d.Dose = 100;
  d.InfusionTime = infusion * scale;
  const float hours[] = {0.25f, 0.5f, 1, 2, 4, 6, 8, 12, 24, 36};
  d.PairCount = 10;
  for (int i = 0; i < d.PairCount; ++i) d.Times[i] = hours[i] * scale;
  return d;
}

// The search as a walk over every grid point from the start: the reference the bounded search
// must reproduce.
CurvePeak WalkEveryGridPoint(const ResultsRecord& record, const CtRecord& data) {
  FitWorkspace ws;
  ws.ModelNo = record.ModelNo;
  ws.ParamCount = record.ParamCount;
  for (int k = 1; k <= kMaxParams; ++k) ws.Params[k] = record.Params[k - 1];
  ws.Dose = data.Dose;
  ws.InfusionTime = data.InfusionTime;
  const int n = data.PairCount;
  const float bound = 100.0f * data.Times[n - 2];
  const bool lag_model = record.ModelNo == 8;
  const float lag = record.Params[5];
  CurvePeak peak;
  for (double i = 1; i <= bound; ++i) {
    const float t = data.Times[0] + 0.01f * static_cast<float>(i);
    if (lag_model && t - lag < lag) continue;
    const float c = ModelConcentration(ws, t);
    if (c < peak.Concentration) break;
    if (c > peak.Concentration) {
      peak.Concentration = c;
      peak.Time = lag_model ? t - lag : t;
    }
  }
  if (lag_model) peak.Time += lag;
  return peak;
}

struct Curve {
  const char* what;
  int model;
  std::vector<float> params;  // rates per hour, lag in hours: scaled with the time
};

const Curve kCurves[] = {
    {"oral, fast absorption", 9, {10, 0.8f, 2, 0.1f, 2.5f}},
    {"oral, slow absorption", 9, {8, 0.5f, 3, 0.05f, 0.3f}},
    {"oral, absorption slower than elimination", 9, {-3, 0.9f, 6, 0.2f, 0.15f}},
    {"oral with lag", 8, {10, 0.8f, 2, 0.1f, 2.5f, 0.4f}},
    {"oral with a long lag", 8, {5, 0.3f, 1, 0.02f, 0.7f, 3}},
    {"infusion, one compartment", 4, {2, 0.3f}},
    {"infusion, two compartments", 5, {4, 1.2f, 1, 0.08f}},
    {"still rising at the end", 9, {10, 0.01f, 0, 0.3f, 0.02f}},
    {"never above zero", 9, {-10, 0.5f, 0, 0.3f, 1}},
};

TEST(PeakSearchTest, FindsThePeakOfAWalkAlongTheWholeGrid) {
  // From a study in minutes to one of 36 days (the walk takes up to 57,600 points there), the
  // same peak. Stretched 100 times further the slowest curve's top is so flat that rounding makes
  // it ragged: the walk stops at the first dip, hours before the top, where the search keeps
  // going up. There the search may only find a higher peak.
  const float scales[] = {0.01f, 0.3f, 1, 2.5f, 7, 24, 100};
  for (const Curve& curve : kCurves) {
    for (float scale : scales) {
      std::vector<float> params = curve.params;
      // Rates slow down and times stretch with the scale; amplitudes stay.
      for (std::size_t k = 0; k < params.size(); ++k) {
        const bool rate = k % 2 == 1 || k == 4;
        if (rate) params[k] /= scale;
        if (k == 5) params[k] *= scale;
      }
      const ResultsRecord record = Record(curve.model, params);
      const float infusion = curve.model == 4 || curve.model == 5 ? 1.5f : 0.0f;
      const CtRecord data = Data(scale, infusion);
      const CurvePeak want = WalkEveryGridPoint(record, data);
      const CurvePeak got = FindCurvePeak(record, data);
      if (scale <= 24) {
        EXPECT_EQ(got.Time, want.Time) << curve.what << " at scale " << scale;
        EXPECT_EQ(got.Concentration, want.Concentration) << curve.what << " at scale " << scale;
      } else {
        EXPECT_GE(got.Concentration, want.Concentration) << curve.what << " at scale " << scale;
      }
    }
  }
}

TEST(PeakSearchTest, EdgesOfTheGrid) {
  // A grid bound below one point, no observations before the last, and a lag that leaves no
  // point considered (the lag is still added to the time).
  CtRecord short_grid = Data(0.0001f);
  EXPECT_EQ(FindCurvePeak(Record(9, {10, 0.2f, 0, 0.3f, 1}), short_grid).Concentration, 0);
  CtRecord one = Data(1);
  one.PairCount = 1;
  EXPECT_EQ(FindCurvePeak(Record(9, {10, 0.2f, 0, 0.3f, 1}), one).Concentration, 0);
  const CurvePeak late = FindCurvePeak(Record(8, {10, 0.2f, 0, 0.3f, 1, 40}), Data(1));
  EXPECT_EQ(late.Concentration, 0);
  EXPECT_EQ(late.Time, 40);
}

TEST(PeakSearchTest, TimesOfAnyScaleEndQuickly) {
  // Up to 1e7 hours, and the largest time a record can hold: a walk point by point would take
  // hours or never end (bench/peak_search_bench.cc times the search).
  for (float last : {1e7f, 1e12f, 1.7e38f}) {
    CtRecord data = Data(1);
    data.Times[data.PairCount - 2] = last;
    data.Times[data.PairCount - 1] = last;
    const CurvePeak oral = FindCurvePeak(Record(9, {10, 0.8f, 2, 0.1f, 2.5f}), data);
    EXPECT_GT(oral.Concentration, 0) << last;
    // A curve that rises to its last points in single precision, near 1.7e13 (the grid itself
    // ends after 2^53 points, near 9e13).
    const CurvePeak rising = FindCurvePeak(Record(9, {10, 0, 0, 0, 1e-12f}), data);
    EXPECT_GT(rising.Time, 0.5f * std::min(last, 1.6e13f)) << last;
  }
}

}  // namespace
}  // namespace felk
