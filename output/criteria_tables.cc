/*
 * Prints the criteria of fit on the printer, one row for each fit record of a group's mean data,
 * of a batch's subjects or of the user's own computations. The table functions load a record into
 * study.Record and then call the shared row printer, which takes its values from there. A damaged
 * record does not stop a table: the damage is noted and the loop goes on. The mean table also
 * gathers the F test's input while it prints its rows, so its pictures and F test come after the
 * loop.
 */
#include "output/criteria_tables.h"

#include <cmath>
#include <vector>

#include "engine/models.h"
#include "output/menu_actions.h"
#include "output/model_blocks.h"
#include "pk/output_names.h"
#include "pk/run_count.h"
#include "output/screen_parts.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

// The integer part of |value| exceeds 99.
bool Wide(float value) { return std::floor(std::fabs(value)) > 99.0f; }

void PrintColumnHeads(Platform& platform, const char* const (&lines)[3]) {
  PrintDashes(platform, 79);
  for (const char* line : lines) platform.Lp().PrintLine(line);
  PrintDashes(platform, 79);
}

}  // namespace

// The Tab stops are shared by the three tables and must agree with each table's kHeads, so a
// column moved here has to move there too. The run count is printed only for a record with a
// result, as the two early returns come first.
void PrintCriteriaRow(Platform& platform, const OutputStudy& study, CriteriaTable table,
                      int run_count) {
  const ResultsRecord& rec = study.Record;
  Printer& lp = platform.Lp();
  // An empty record still takes a blank line, so the mean and batch tables keep one line for each
  // record of their range.
  if (rec.RecordNo == 0) {
    lp.PrintLine();
    return;
  }
  lp.Tab(1);
  lp.Print(PictureNumber("###", float(rec.RecordNo)));
  if (!rec.HasResult()) {
    lp.Tab(20);
    lp.PrintLine("No data in record");
    return;
  }
  const int data_no = rec.DataNo;
  lp.Tab(5);
  // Subjects' data records are numbered after those of the group means, so the group count is
  // taken off: with 3 groups, subject data record 5 prints as 2.
  lp.Print(PictureNumber(
      "##", float(study.IsSubjectData(data_no) ? data_no - study.GroupCount() : data_no)));
  // The user table gives columns 9 to 19 to the algorithm name; the others divide them between the
  // weight, columns 9 to 15, and the number of compartments from 16.
  if (table == CriteriaTable::User) {
    lp.Tab(9);
    lp.Print(PictureString(11, AlgorithmName(rec.AlgorithmCode)));
  } else {
    lp.Tab(9);
    lp.Print(PictureString(7, WeightName(rec.WeightCode)));
    lp.Tab(16);
    lp.Print(PictureNumber("##", float(rec.CompartmentCount)));
  }
  lp.Tab(20);
  lp.Print(PictureNumber("#.###^^^^", rec.Wss));
  lp.Tab(31);
  lp.Print(PictureNumber("#.####", rec.CorrelationR));
  lp.Tab(38);
  lp.Print(PictureNumber("#.####", rec.RSquare));
  lp.Tab(44);
  lp.Print(PictureNumber(std::floor(rec.GoodnessOfFit) > 99.0f ? "####.#" : " ##.###",
                         rec.GoodnessOfFit));
  lp.Tab(53);
  // From 100 on a decimal is given up for another whole digit: 99.95 keeps "###.##", 100.2 takes
  // "####.#", and both are six characters wide.
  lp.Print(PictureNumber(Wide(rec.MaxAbsError) ? "####.#" : "###.##", rec.MaxAbsError));
  lp.Tab(60);
  lp.Print(PictureNumber("###.#", rec.MaxRelErrorPct));
  lp.Tab(67);
  // The magnitude decides, so an AIC of -120.5 takes the wide picture just as 120.5 does.
  lp.Print(PictureNumber(Wide(rec.Aic) ? "#####.#" : "###.###", rec.Aic));
  lp.Tab(77);
  lp.Print(PictureNumber("##", float(run_count)));
  lp.EndLine();
}

Status PrintMeanCriteriaTable(Platform& platform, OutputStudy& study, int group) {
  static const char* const kHeads[3] = {
      "Rec.          No.  Weighted                 Goodness  Max.   Max.           Run",
      "No. Mean WT         Sum of       R     R       of    Error  Error   AIC",
      "     no.     Comp  Squares          Squares    Fit   C-Cl     %            Test"};
  Printer& lp = platform.Lp();
  FTestTables ftest;
  CtRecord mean_data;
  const RecordRead mean_read = ReadData(study, group, mean_data);
  if (!mean_read) mean_data = CtRecord();
  Status damage = mean_read.damage;
  PrintFiveBlankLines(platform);
  lp.Tab(9);
  lp.PrintLine("CRITERIA FOR GOODNESS OF FITTING FOR MEAN (" + FreeNumber(float(group)) + ")");
  PrintColumnHeads(platform, kHeads);

  bool nonlinear = false;
  // Each group owns FitsPerGroup consecutive records: with 9 fits, group 2 starts after record 9
  // and covers 10 to 18.
  const int first = (group - 1) * study.FitsPerGroup;
  for (int k = 1; k <= study.FitsPerGroup; ++k) {
    const int record_no = first + k;
    study.RecordNo = record_no;
    const RecordRead read = ReadResults(study, record_no, study.Record);
    NoteDamage(damage, read);
    if (!read) study.Record = ResultsRecord();
    // The group's fits share one data record, read once above; it is set again for each row
    // because the row printer looks for it in study.Data.
    study.Data = mean_data;
    // The group's first record decides for the whole group whether the nonlinear or the linear
    // pictures follow.
    if (k == 1) nonlinear = IsNonlinearModel(study.Record.ModelNo);
    ftest.Enter(study.Record, mean_data.PairCount);
    const int runs = study.Record.HasResult() ? RunCount(study) : 0;
    PrintCriteriaRow(platform, study, CriteriaTable::Mean, runs);
  }
  PrintDashes(platform, 79);

  // Nonlinear fits get a single picture holding both scales and no F test; linear fits get one
  // picture for each scale, then the test.
  if (nonlinear) {
    NoteDamage(damage, PlotNonlinearTwoScale(platform, study, group));
    return damage;
  }
  NoteDamage(damage, PlotGroupPanels(platform, study, group, false));
  NoteDamage(damage, PlotGroupPanels(platform, study, group, true));
  ComputeFTest(ftest, study.RouteCode());
  PrintFTestTable(platform, ftest, group, study.FitsPerGroup, study.RouteCode());
  return damage;
}

Status PrintBatchCriteriaTable(Platform& platform, OutputStudy& study) {
  static const char* const kHeads[3] = {
      "Rec.          No.  Weighted                 Goodness  Max.   Max.           Run",
      "No. Subj WT         Sum of       R     R       of    Error  Error   AIC",
      "     No.     Comp  Squares          Squares    Fit   C-Cl     %            Test"};
  Printer& lp = platform.Lp();
  ResultsRecord first;
  const RecordRead first_read = ReadResults(study, study.FirstSubjectRecord, first);
  if (!first_read) first = ResultsRecord();
  Status damage = first_read.damage;
  PrintFiveBlankLines(platform);
  lp.Tab(15);
  lp.PrintLine("CRITERIA FOR GOODNESS OF FITTING FOR BATCH DATA");
  lp.PrintLine("Algorithm : " + AlgorithmName(first.AlgorithmCode));
  // Subjects that ended with different models name each of them.
  ResultModels found = SubjectResultModels(study);
  NoteDamage(damage, found.damage);
  std::vector<int>& models = found.models;
  // With no model found among the subjects, the heading falls back on the model number of the
  // first subject record.
  if (models.empty()) models = {first.ModelNo};
  for (int model_no : models) lp.PrintLine("Model :" + ModelName(model_no));
  lp.PrintLine(" ");
  PrintColumnHeads(platform, kHeads);
  for (int r = study.FirstSubjectRecord; r < study.FirstSubjectRecord + study.SubjectTotal();
       ++r) {
    NoteDamage(damage, LoadRecord(platform, study, r));
    const int runs = study.Record.HasResult() ? RunCount(study) : 0;
    PrintCriteriaRow(platform, study, CriteriaTable::Batch, runs);
  }
  PrintDashes(platform, 79);
  PrintFiveBlankLines(platform);
  return damage;
}

Status PrintUserCriteriaTable(Platform& platform, OutputStudy& study) {
  static const char* const kHeads[3] = {
      "Rec Subj           Weighted                 Goodness  Max.   Max.           Run",
      "     or Algorithm   Sum of       R     R       of    Error  Error  AIC",
      "No. mean           Squares          Squares    Fit   C-Cl     %            Test"};
  Printer& lp = platform.Lp();
  const int first = study.LastSubjectMomentRecord + 1;
  PrintFiveBlankLines(platform);
  lp.Tab(5);
  lp.PrintLine("CRITERIA FOR GOODNESS OF FITTING FOR COMPUTATION DEFINED BY USER");
  PrintColumnHeads(platform, kHeads);
  Status damage;
  // With LastSubjectMomentRecord = 20, first is 21 and the loop covers records 21 to 42.
  for (int r = first; r <= 2 * first; ++r) {
    NoteDamage(damage, LoadRecord(platform, study, r));
    // A slot whose stored number differs from its position, or that has no result, is passed over
    // without a line, unlike in the other two tables.
    if (study.Record.RecordNo != r || !study.Record.HasResult()) continue;
    PrintCriteriaRow(platform, study, CriteriaTable::User, RunCount(study));
  }
  PrintDashes(platform, 79);
  PrintFiveBlankLines(platform);
  return damage;
}

}  // namespace felk
