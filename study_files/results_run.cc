#include "study_files/results_run.h"

#include "platform/files.h"
#include "study_files/results_file.h"

namespace felk {
namespace {

// Puts the study's name back however the run ends (an end of input unwinds through here).
class NameSwap {
 public:
  NameSwap(std::string& name, const std::string& staged) : name_(name), saved_(name) {
    name_ = staged;
  }
  ~NameSwap() { name_ = saved_; }
  NameSwap(const NameSwap&) = delete;
  NameSwap& operator=(const NameSwap&) = delete;

 private:
  std::string& name_;
  std::string saved_;
};

}  // namespace

Status InResultsRun(std::string& results_file, const std::function<Status()>& run,
                    ResultsStaging staging) {
  // Inside a run already (the name is its new version): the outer run replaces the file once.
  if (ShownName(results_file) != results_file) return run();
  StagedFile staged;
  if (Status s = staging == ResultsStaging::kInMemory
                     ? staged.BeginInMemory(results_file, /*copy=*/true)
                     : staged.Begin(results_file, /*copy=*/true);
      !s) {
    return s;
  }
  Status outcome;
  {
    NameSwap swap(results_file, staged.Path());
    outcome = run();
  }
  if (!outcome && outcome.path == staged.Target()) return outcome;
  Status installed = staged.Sync();
  if (installed) installed = staged.Install();
  return outcome ? installed : outcome;
}

Status StoreResultsRecordWhole(const std::string& results_file, int record_no,
                               const ResultsRecord& record) {
  // InResultsRun rewrites the string it is given, and the lambda reads the staged path through
  // this copy.
  std::string name = results_file;
  return InResultsRun(name, [&] { return StoreResultsRecord(name, record_no, record); });
}

}  // namespace felk
