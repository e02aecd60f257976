// For tests: a study written straight into its files, as the programs would have left it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "study_files/data_file.h"
#include "study_files/results_file.h"
#include "study_files/title_file.h"

namespace felk {

using NumberedResults = std::vector<std::pair<int, ResultsRecord>>;

// A blank title of `route` named `name` (title value 1) with one group per entry of
// `subjects`: that many subjects, dose 100 and no infusion time unless set afterwards.
StudyTitle MakeStudyTitle(const std::string& name, int route, const std::vector<int>& subjects);

// BASE.TIT from `title`, BASE.INP with data record k = data[k - 1] and, when `results` is
// given, BASE.OUT with each results record under its number (an empty list still creates the
// file). A write that fails is a test failure naming the file.
void WriteStudyFiles(const std::string& base, const StudyTitle& title,
                     const std::vector<CtRecord>& data,
                     const std::optional<NumberedResults>& results = std::nullopt);

}  // namespace felk
