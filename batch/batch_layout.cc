/*
 * Derives the study's single numbering from the chosen models, passing over groups without
 * subjects.
 */
#include "batch/batch_layout.h"

namespace felk::batch {

ResultsLayout BatchResultsLayout(const StudyTitle& title, const GroupChoices& choices) {
  bool all_nonlinear = true;
  bool any_subject = false;
  for (int g = 1; g <= title.GroupCount; ++g) {
    const auto i = static_cast<std::size_t>(g - 1);
    if (title.GroupTable[i].SubjectCount <= 0) continue;
    any_subject = true;
    all_nonlinear = all_nonlinear && choices[i].ModelNo >= 10;
  }
  // all_nonlinear starts true, so any_subject is needed to give a study without subjects the
  // linear numbering.
  const int model = any_subject && all_nonlinear ? 10 : 1;
  return MakeResultsLayout(title, FitsPerGroupFor(model, title.RouteCode));
}

}  // namespace felk::batch
