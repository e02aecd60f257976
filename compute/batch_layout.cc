/*
 * Picks the record layout for subject results, from the results file when its record 1 is already
 * written, else from the models chosen for the groups.
 */
#include "compute/batch_layout.h"

#include "engine/models.h"

namespace felk::batch {

ResultsLayout BatchResultsLayout(const StudyTitle& title, const GroupChoices& choices,
                                 const std::string& results_file) {
  ResultsFile file;
  ResultsRecord first;
  // Record 1 counts as written only if it carries its own number.
  if (file.Open(results_file) && file.Read(1, first) && first.RecordNo == 1) {
    return ReadResultsLayout(file, title);
  }
  bool all_nonlinear = true;
  bool any_subject = false;
  for (int g = 1; g <= title.GroupCount; ++g) {
    const auto i = static_cast<std::size_t>(g - 1);
    if (title.GroupTable[i].SubjectCount <= 0) continue;
    any_subject = true;
    all_nonlinear = all_nonlinear && IsNonlinearModel(choices[i].ModelNo);
  }
  // Without any_subject, a study with no subjects would leave all_nonlinear true and select model
  // 10.
  const int model = any_subject && all_nonlinear ? 10 : 1;
  return MakeResultsLayout(title, FitsPerGroupFor(model, title.RouteCode));
}

}  // namespace felk::batch
