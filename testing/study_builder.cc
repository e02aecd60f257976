/*
 * Builds a study title in memory and writes a study's files through the study-file code. The
 * title, the data and the optional results go out in that order, each file closed before the next
 * is opened. Failures are reported through gtest, so the writer belongs inside a running test.
 */
#include "testing/study_builder.h"

#include <gtest/gtest.h>

namespace felk {

StudyTitle MakeStudyTitle(const std::string& name, int route, const std::vector<int>& subjects) {
  StudyTitle title = BlankStudyTitle();
  title.TitleItems[0].value = name + " ";
  title.RouteCode = route;
  title.RouteName = RouteNameOf(route);
  title.GroupCount = static_cast<int>(subjects.size());
  title.SubjectTotal = 0;
  for (std::size_t g = 0; g < subjects.size(); ++g) {
    title.GroupTable[g].SubjectCount = subjects[g];
    title.GroupTable[g].Dose = 100;
    // Subjects {2, 3} give GroupCount 2 and SubjectTotal 5.
    title.SubjectTotal += subjects[g];
  }
  return title;
}

void WriteStudyFiles(const std::string& base, const StudyTitle& title,
                     const std::vector<CtRecord>& data,
                     const std::optional<NumberedResults>& results) {
  EXPECT_TRUE(WriteTitle(base + ".TIT", title).ok) << base << ".TIT";
  DataFile data_file;
  // ASSERT_TRUE returns from this function only: a failed open also skips the results file, while
  // the calling test runs on.
  ASSERT_TRUE(data_file.Open(base + ".INP", true).ok) << base << ".INP";
  for (std::size_t i = 0; i < data.size(); ++i) {
    EXPECT_TRUE(data_file.Write(static_cast<int>(i) + 1, data[i]).ok) << base << ".INP";
  }
  data_file.Close();
  if (!results) return;
  ResultsFile results_file;
  ASSERT_TRUE(results_file.Open(base + ".OUT").ok) << base << ".OUT";
  for (const auto& [no, record] : *results) {
    EXPECT_TRUE(results_file.Write(no, record).ok) << base << ".OUT record " << no;
  }
  results_file.Close();
}

}  // namespace felk
