// Writes the benchmark study BENCH (.TIT, .INP) into the current directory: 10 groups of 100
// subjects (or as many as the first argument says), 12 two-compartment points each, every
// subject a little different. i.v. bolus curves, or with the second argument `oral`
// extravascular curves with a few per cent of scatter.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "study_files/data_file.h"
#include "study_files/title_file.h"

namespace {

constexpr int kGroups = 10;
int kSubjects = 100;
bool kOral = false;
constexpr float kTimes[] = {.25f, .5f, .75f, 1, 1.5f, 2, 3, 4, 6, 8, 10, 12};
constexpr float kOralTimes[] = {.25f, .5f, 1, 1.5f, 2, 3, 4, 6, 8, 12, 16, 24};

// A two-compartment oral curve, A e^(-alpha t) + B e^(-beta t) - (A + B) e^(-ka t), times a
// deterministic scatter of up to 6 %.
float OralConcentration(int subject, int k, float dose) {
  const float vary = 1 + 0.004f * static_cast<float>(subject % 50);
  const float t = kOralTimes[k];
  const float a = 8, alpha = 1.2f * vary, b = 2, beta = 0.15f / vary, ka = 3 / vary;
  const float c = a * std::exp(-alpha * t) + b * std::exp(-beta * t) - (a + b) * std::exp(-ka * t);
  return dose / 100 * c * (1 + 0.06f * std::sin(static_cast<float>(7 * subject + 3 * k)));
}

felk::CtRecord Curve(int group, int subject, float dose) {
  felk::CtRecord r;
  r.RouteCode = kOral ? 2 : 0;
  r.GroupSubjectCount = kSubjects;
  r.Dose = dose;
  r.GroupNo = group;
  r.PairCount = 12;
  const float vary = 1 + 0.002f * static_cast<float>(subject % 50);
  for (int k = 0; k < 12; ++k) {
    const float t = kOral ? kOralTimes[k] : kTimes[k];
    r.Times[static_cast<std::size_t>(k)] = t;
    r.Concentrations[static_cast<std::size_t>(k)] =
        kOral ? OralConcentration(subject, k, dose)
              : dose / 100 * (10 * std::exp(-1.5f * vary * t) + 2 * std::exp(-0.2f / vary * t));
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) kSubjects = std::atoi(argv[1]);
  if (argc > 2) kOral = std::string_view(argv[2]) == "oral";
  if (kSubjects < 1 || kGroups * (kSubjects + 1) > 32767 || (argc > 2 && !kOral)) {
    std::fprintf(stderr, "usage: felk_bench_study [SUBJECTS_PER_GROUP [oral]]\n");
    return 2;
  }
  felk::StudyTitle title = felk::BlankStudyTitle();
  title.TitleItems[0].value = "BENCH ";
  title.RouteCode = kOral ? 2 : 0;
  title.RouteName = felk::RouteNameOf(title.RouteCode);
  title.GroupCount = kGroups;
  title.SubjectTotal = kGroups * kSubjects;
  for (int g = 0; g < kGroups; ++g)
    title.GroupTable[static_cast<std::size_t>(g)] = {kSubjects, 100.0f * static_cast<float>(g + 1),
                                                     0};
  if (felk::Status s = felk::WriteTitle("BENCH.TIT", title); !s) {
    std::fprintf(stderr, "%s\n", s.message.c_str());
    return 1;
  }
  felk::DataFile data;
  if (felk::Status s = data.Open("BENCH.INP", true); !s) {
    std::fprintf(stderr, "%s\n", s.message.c_str());
    return 1;
  }
  int record_no = 0;
  auto write = [&](int g, int j) {
    const felk::Status s = data.Write(++record_no, Curve(g, j, 100.0f * static_cast<float>(g)));
    if (!s) std::fprintf(stderr, "%s\n", s.message.c_str());
    return s.ok;
  };
  for (int g = 1; g <= kGroups; ++g) {
    if (!write(g, 0)) return 1;
  }
  for (int g = 1; g <= kGroups; ++g) {
    for (int j = 1; j <= kSubjects; ++j) {
      if (!write(g, j)) return 1;
    }
  }
  data.Close();
  return 0;
}
