#include "felktool/compute_study.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

#include "compute/auto_group.h"
#include "compute/batch_subject.h"
#include "engine/model_catalog.h"
#include "pk/output_names.h"
#include "study_files/number_text.h"
#include "study_files/results_run.h"
#include "study_files/study_files.h"
#include "felktool/record_region.h"
#include "felktool/trim.h"

namespace felk::tool {
namespace {

void DrawBar(std::ostream& out, const std::string& what, int done, int total) {
  constexpr int kWidth = 30;
  // Integer division rounds down: 3 of 12 fills 3 * 30 / 12 = 7 places and leaves 23. A total of 0
  // draws a full bar. done must lie within 0 and total, or one of the widths turns negative before
  // its cast to size_t.
  const int filled = total > 0 ? done * kWidth / total : kWidth;
  out << "\r" << what << " [" << std::string(static_cast<std::size_t>(filled), '#')
      << std::string(static_cast<std::size_t>(kWidth - filled), '-') << "] " << done << "/"
      << total << (done == total ? "\n" : "") << std::flush;
}

// Why each failure record of a run failed, as the computation told it.
using FailureReasons = std::map<int, std::string>;

void AppendInt(std::string& out, int value) {
  char text[16];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// One line per record: where it lies, what it holds, and why it failed; counts the failure
// records into `failed`. The lines are built as text, without a stream: a run prints thousands.
void Summarise(const ResultsFile& results, const ResultsLayout& layout,
               const FailureReasons& reasons, int from, int to, std::string& out, int& failed) {
  constexpr std::size_t kTypicalLine = 96;
  out.reserve(out.size() + kTypicalLine * static_cast<std::size_t>(std::max(to - from + 1, 0)));
  for (int n = from; n <= to; ++n) {
    ResultsRecord r;
    if (!results.Read(n, r) || r.RecordNo != n) continue;
    const RecordRegion region = RegionOf(layout, n);
    out += "record ";
    AppendInt(out, n);
    out += ": ";
    out += region.name;
    out += " of group ";
    AppendInt(out, region.group);
    if (region.subject > 0) {
      out += " subject ";
      AppendInt(out, region.subject);
    }
    if (r.AlgorithmCode == kAlgorithmFailed) {
      ++failed;
      const bool moments = region.name.find("moments") != std::string::npos;
      if (moments) {
        out += ", moments: computation failed";
      } else {
        out += ", model ";
        AppendInt(out, r.ModelNo);
        out += ": computation failed";
      }
      if (const auto why = reasons.find(n); why != reasons.end()) {
        out += ": ";
        out += why->second;
      }
    } else if (r.AlgorithmCode == kAlgorithmMoments) {
      out += ", moments: AUC";
      AppendFreeNumber(out, r.Params[0]);
      out += 'K';
      AppendFreeNumber(out, r.Params[3]);
    } else {
      out += ", model ";
      AppendInt(out, r.ModelNo);
      out += ", weight ";
      out += PlainWeightName(r.WeightCode);
      out += ", ";
      out += PlainAlgorithmName(r.AlgorithmCode);
      out += ", Wss";
      AppendFreeNumber(out, r.Wss);
    }
    out += '\n';
  }
}

// The lines of records from..to printed to `out` a block of records at a time: a run over
// thousands of subjects never holds all their text.
void PrintSummary(const ResultsFile& results, const ResultsLayout& layout,
                  const FailureReasons& reasons, int from, int to, std::ostream& out, int& failed) {
  constexpr int kBlock = 256;
  std::string block;
  for (int first = from; first <= to; first += kBlock) {
    block.clear();
    Summarise(results, layout, reasons, first, std::min(first + kBlock - 1, to), block, failed);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
}

// The progress bar of the group means, drawn after each group when asked for.
class GroupBar : public autocomp::AutoObserver {
 public:
  GroupBar(bool shown, std::ostream& out, int groups, FailureReasons& reasons)
      : shown_(shown), out_(out), groups_(groups), reasons_(reasons) {}
  void GroupDone(int g) override {
    if (shown_) DrawBar(out_, "mean data", g, groups_);
  }
  void FailureStored(int record_no, const std::string& reason) override {
    reasons_[record_no] = reason;
  }

 private:
  const bool shown_;
  std::ostream& out_;
  const int groups_;
  FailureReasons& reasons_;
};

// The progress bar of the subjects, drawn after each subject when asked for.
class SubjectBar : public batch::BatchObserver {
 public:
  SubjectBar(bool shown, std::ostream& out, int subjects, FailureReasons& reasons)
      : shown_(shown), out_(out), subjects_(subjects), reasons_(reasons) {}
  void SubjectDone(int /*data_no*/) override {
    if (shown_) DrawBar(out_, "subjects", ++done_, subjects_);
  }
  void FailureStored(int record_no, const std::string& reason) override {
    reasons_[record_no] = reason;
  }

 private:
  const bool shown_;
  std::ostream& out_;
  const int subjects_;
  FailureReasons& reasons_;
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
        weight != static_cast<int>(weight) || !IsModel(static_cast<int>(model)) || weight < 1 ||
        weight > 3) {
      return false;
    }
    choices.push_back({static_cast<int>(model), static_cast<int>(weight) - 1});
  }
  return !choices.empty() && !text.empty() && text.back() != ',';
}

std::string ModelRouteMismatch(int model_no, int route_code) {
  static const char* const kRouteWords[] = {"i.v. injection", "i.v. infusion", "extravascular"};
  const RouteModels linear = LinearModelsOfRoute(route_code);
  if (linear.Count == 0) return "the study's route is unknown";
  if (FitsRoute(model_no, route_code)) return "";
  // The linear models of a route are numbered in a row, the lag-free partners among them.
  const int first = linear.Models[0];
  const int last = WithoutLagOf(linear.Models[static_cast<std::size_t>(linear.Count - 1)]);
  return "model " + std::to_string(model_no) + " does not fit " + kRouteWords[route_code] +
         " data: the study's route takes models " + std::to_string(first) + "-" +
         std::to_string(last) + " and " + std::to_string(MichaelisMentenModelOfRoute(route_code));
}

// Reads only the title and computes nothing, so a bad request can be refused before any results
// are written. Without batch choices, a readable title is enough.
Status CheckComputeRequest(const ComputeRequest& request) {
  StudyTitle title;
  if (Status read = ReadTitle(StudyFilesFor(request.base).title, title); !read) return read;
  if (request.batch.empty()) return Status::Ok();
  if (request.batch.size() != 1 && static_cast<int>(request.batch.size()) != title.GroupCount) {
    return Status::Error("--batch needs one MODEL/WEIGHT for every group, or one for all");
  }
  for (const BatchChoice& c : request.batch) {
    // An empty reason means that the model suits the study's route.
    const std::string why = ModelRouteMismatch(c.ModelNo, title.RouteCode);
    if (!why.empty()) return Status::Error("study " + request.base + ": " + why);
  }
  return Status::Ok();
}

Status ComputeStudy(const ComputeRequest& request, std::ostream& out, std::ostream& progress_out,
                    int& failed_records) {
  failed_records = 0;
  const StudyFileNames names = StudyFilesFor(request.base);
  compute::StudyFiles files;
  if (Status read = compute::ReadStudyFiles(names.title, names.data, names.results, files); !read) {
    return read;
  }
  const StudyTitle& title = files.Title;
  if (!request.batch.empty() && request.batch.size() != 1 &&
      static_cast<int>(request.batch.size()) != title.GroupCount) {
    return Status::Error("--batch needs one MODEL/WEIGHT for every group, or one for all");
  }
  // Both halves write into one new version of the results file, held in memory and written
  // out once, which replaces the file in one step: a failure or a kill anywhere leaves the old
  // results whole. The record lines are printed once the new results are in place: those of
  // the automatic half as it left its records (the batch half may write over some), those of
  // the batch half from the new version itself, kept open past its replacement.
  std::string lines;
  int failed = 0;
  std::string results = files.ResultsFile;
  ResultsFile batch_results;
  ResultsLayout batch_layout;
  FailureReasons batch_reasons;
  bool batch_done = false;
  const auto compute_both = [&]() -> Status {
    DataFile data;  // read once, for both halves
    if (Status loaded = data.LoadForReading(files.DataFile); !loaded) return loaded;
    if (request.automatic) {
      autocomp::AutoStudy study;
      static_cast<compute::StudyFiles&>(study) = files;
      study.ResultsFile = results;
      study.LoadedData = &data;
      const int groups = title.GroupCount;
      FailureReasons reasons;
      GroupBar bar(request.progress, progress_out, groups, reasons);
      if (Status s = autocomp::ComputeStudy(study, bar); !s) return s;
      ResultsFile written;
      if (Status opened = written.OpenForReading(results); !opened) return opened;
      Summarise(written, study.Layout, reasons, 1, study.Layout.FitsPerGroup * groups + groups,
                lines, failed);
    }
    if (!request.batch.empty()) {
      batch::BatchStudy study;
      static_cast<compute::StudyFiles&>(study) = files;
      study.ResultsFile = results;
      study.LoadedData = &data;
      for (int g = 0; g < title.GroupCount; ++g) {
        study.Choices[static_cast<std::size_t>(g)] =
            request.batch[request.batch.size() == 1 ? 0 : g];
      }
      SubjectBar bar(request.progress, progress_out, title.SubjectTotal, batch_reasons);
      if (Status s = batch::ComputeAllSubjects(study, bar); !s) return s;
      if (Status opened = batch_results.OpenForReading(results); !opened) return opened;
      batch_layout = study.Layout;
      batch_done = true;
    }
    return Status::Ok();
  };
  if (Status run = InResultsRun(results, compute_both, ResultsStaging::kInMemory); !run) return run;
  out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
  if (batch_done) {
    PrintSummary(batch_results, batch_layout, batch_reasons, batch_layout.FirstSubjectRecord,
                 batch_layout.LastSubjectMomentRecord(), out, failed);
  }
  failed_records = failed;
  return Status::Ok();
}

}  // namespace felk::tool
