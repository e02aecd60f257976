// The batch computation of one subject: the data list, the initial estimates of the group's
// model, the Marquardt fit (the Simplex fit when it gives up), the fit record and the moments
// record.
#pragma once

#include <functional>
#include <string>

#include "batch/batch_choices.h"
#include "platform/platform.h"
#include "platform/status.h"
#include "study_files/results_file.h"
#include "study_files/title_file.h"

namespace felk::batch {

struct BatchStudy {
  StudyTitle Title;
  std::string DataFile;
  std::string ResultsFile;
  GroupChoices Choices{};
  ResultsLayout Layout;
};

// Subject j of group g, held in data record data_no. An error (a missing data record, a
// write that failed) carries the message to show.
Status ComputeSubject(Platform& p, const BatchStudy& study, int g, int j, int data_no);

// Fixes study.Layout from the design and the choices, then computes every subject in
// data-record order; `after_subject` (may be empty) is called with the data number after each.
// Stops at the first error.
Status ComputeAllSubjects(Platform& p, BatchStudy& study,
                          const std::function<void(int)>& after_subject = {});

}  // namespace felk::batch
