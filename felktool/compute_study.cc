#include "felktool/compute_study.h"

#include <sstream>

#include "compute/auto_group.h"
#include "compute/batch_subject.h"
#include "pk/output_names.h"
#include "study_files/results_run.h"
#include "study_files/study_files.h"
#include "felktool/failure_reason.h"
#include "felktool/record_region.h"
#include "felktool/trim.h"

namespace felk::tool {
namespace {

void DrawBar(std::ostream& out, const std::string& what, int done, int total) {
  constexpr int kWidth = 30;
  const int filled = total > 0 ? done * kWidth / total : kWidth;
  out << "\r" << what << " [" << std::string(static_cast<std::size_t>(filled), '#')
      << std::string(static_cast<std::size_t>(kWidth - filled), '-') << "] " << done << "/"
      << total << (done == total ? "\n" : "") << std::flush;
}

// One line per record: where it lies, what it holds, and why it failed; returns the number of
// failure records.
int Summarise(const std::string& results_name, const std::string& data_name,
              const ResultsLayout& layout, int route_code, int from, int to, std::ostream& out) {
  ResultsFile results;
  if (!results.Open(results_name)) return 0;
  DataFile data_file;
  const bool have_data = static_cast<bool>(data_file.OpenForReading(data_name));
  int failed = 0;
  for (int n = from; n <= to; ++n) {
    ResultsRecord r;
    if (!results.Read(n, r) || r.RecordNo != n) continue;
    const RecordRegion region = RegionOf(layout, n);
    out << "record " << n << ": " << region.name << " of group " << region.group;
    if (region.subject > 0) out << " subject " << region.subject;
    if (r.AlgorithmCode == kAlgorithmFailed) {
      ++failed;
      CtRecord data;
      if (!have_data || r.DataNo < 1 || !data_file.Read(r.DataNo, data)) data = CtRecord{};
      const bool moments = region.name.find("moments") != std::string::npos;
      if (moments) {
        out << ", moments: computation failed: " << MomentsFailureReason(data, route_code) << "\n";
      } else {
        out << ", model " << r.ModelNo << ": computation failed: "
            << FitFailureReason(data, r.ModelNo, route_code) << "\n";
      }
    } else if (r.AlgorithmCode == kAlgorithmMoments) {
      out << ", moments: AUC" << FreeNumber(r.Params[0]) << "K" << FreeNumber(r.Params[3]) << "\n";
    } else {
      out << ", model " << r.ModelNo << ", weight " << Trim(WeightName(r.WeightCode)) << ", "
          << Trim(AlgorithmName(r.AlgorithmCode)) << ", Wss" << FreeNumber(r.Wss) << "\n";
    }
  }
  return failed;
}

// The progress bar of the group means, drawn after each group when asked for.
class GroupBar : public autocomp::AutoObserver {
 public:
  GroupBar(bool shown, std::ostream& out, int groups) : shown_(shown), out_(out), groups_(groups) {}
  void GroupDone(int g) override {
    if (shown_) DrawBar(out_, "mean data", g, groups_);
  }

 private:
  const bool shown_;
  std::ostream& out_;
  const int groups_;
};

// The progress bar of the subjects, drawn after each subject when asked for.
class SubjectBar : public batch::BatchObserver {
 public:
  SubjectBar(bool shown, std::ostream& out, int subjects)
      : shown_(shown), out_(out), subjects_(subjects) {}
  void SubjectDone(int /*data_no*/) override {
    if (shown_) DrawBar(out_, "subjects", ++done_, subjects_);
  }

 private:
  const bool shown_;
  std::ostream& out_;
  const int subjects_;
  int done_ = 0;
};

}  // namespace

bool ParseBatchChoices(const std::string& text, std::vector<BatchChoice>& choices) {
  choices.clear();
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    const auto slash = item.find('/');
    if (slash == std::string::npos) return false;
    bool model_ok = false, weight_ok = false;
    const float model = ParseNumber(item.substr(0, slash), &model_ok);
    const float weight = ParseNumber(item.substr(slash + 1), &weight_ok);
    if (!model_ok || !weight_ok || model != static_cast<int>(model) ||
        weight != static_cast<int>(weight) || model < 1 || model > 12 || weight < 1 || weight > 3) {
      return false;
    }
    choices.push_back({static_cast<int>(model), static_cast<int>(weight) - 1});
  }
  return !choices.empty() && !text.empty() && text.back() != ',';
}

Status CheckComputeRequest(const ComputeRequest& request) {
  StudyTitle title;
  if (Status read = ReadTitle(StudyFilesFor(request.base).title, title); !read) return read;
  if (request.batch.empty()) return Status::Ok();
  if (request.batch.size() != 1 && static_cast<int>(request.batch.size()) != title.GroupCount) {
    return Status::Error("--batch needs one MODEL/WEIGHT for every group, or one for all");
  }
  for (const BatchChoice& c : request.batch) {
    const std::string why = ModelRouteMismatch(c.ModelNo, title.RouteCode);
    if (!why.empty()) return Status::Error("study " + request.base + ": " + why);
  }
  return Status::Ok();
}

Status ComputeStudy(const ComputeRequest& request, std::ostream& out, std::ostream& progress_out,
                    int& failed_records) {
  failed_records = 0;
  const StudyFileNames names = StudyFilesFor(request.base);
  StudyTitle title;
  if (Status read = ReadTitle(names.title, title); !read) return read;
  if (!request.batch.empty() && request.batch.size() != 1 &&
      static_cast<int>(request.batch.size()) != title.GroupCount) {
    return Status::Error("--batch needs one MODEL/WEIGHT for every group, or one for all");
  }
  // Both halves write into one new version of the results file, which replaces it once: a
  // failure or a kill anywhere leaves the old results whole. The record lines are printed once
  // the new results are in place.
  std::ostringstream lines;
  std::string results = names.results;
  Status run = InResultsRun(results, [&]() -> Status {
    if (request.automatic) {
      autocomp::AutoStudy study;
      study.Title = title;
      study.DataFile = names.data;
      study.ResultsFile = results;
      GroupBar bar(request.progress, progress_out, title.GroupCount);
      if (Status s = autocomp::ComputeStudy(study, bar); !s) return s;
      failed_records += Summarise(results, names.data, study.Layout, title.RouteCode, 1,
                                  study.Layout.FitsPerGroup * title.GroupCount + title.GroupCount,
                                  lines);
    }
    if (!request.batch.empty()) {
      batch::BatchStudy study;
      study.Title = title;
      study.DataFile = names.data;
      study.ResultsFile = results;
      for (int g = 0; g < title.GroupCount; ++g) {
        const BatchChoice& c = request.batch[request.batch.size() == 1 ? 0 : g];
        study.Choices[static_cast<std::size_t>(g)] = {c.ModelNo, c.WeightCode};
      }
      SubjectBar bar(request.progress, progress_out, title.SubjectTotal);
      if (Status s = batch::ComputeAllSubjects(study, bar); !s) return s;
      failed_records += Summarise(results, names.data, study.Layout, title.RouteCode,
                                  study.Layout.FirstSubjectRecord, study.Layout.LastAutoRecord,
                                  lines);
    }
    return Status::Ok();
  });
  if (!run) {
    failed_records = 0;
    return run;
  }
  out << lines.str();
  return Status::Ok();
}

}  // namespace felk::tool
