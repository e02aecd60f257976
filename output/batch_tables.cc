// The batch tables of the subjects' fits: primary parameters, then secondary parameters in
// pages of at most six columns, each group with its Mean, S.D. and S.E. rows.
#include <algorithm>
#include <vector>

#include "output/group_statistics.h"
#include "pk/parameter_sheet.h"
#include "output/parameter_tables.h"
#include "output/screen_parts.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

constexpr int kColumnsPerPage = 6;

struct SubjectFit {
  int subject = 0;  // j within its group
  bool has_result = false;
  ResultsRecord record;
  CtRecord data;  // the subject's own data record: its dose and infusion time
};

// The fit records of the subjects of group g, in subject order.
std::vector<SubjectFit> ReadGroupFits(const OutputStudy& study, int group, int first_of_group) {
  std::vector<SubjectFit> fits;
  for (int j = 1; j <= study.SubjectCount(group); ++j) {
    SubjectFit fit;
    fit.subject = j;
    const int record_no = first_of_group + j;
    if (!ReadResults(study, record_no, fit.record)) fit.record = ResultsRecord();
    fit.has_result = fit.record.RecordNo == record_no && fit.record.HasResult();
    if (fit.record.DataNo >= 1 && !ReadData(study, fit.record.DataNo, fit.data)) {
      fit.data = CtRecord();
    }
    fits.push_back(fit);
  }
  return fits;
}

std::vector<int> EvenColumns(int first, int step, int count) {
  std::vector<int> columns;
  for (int k = 0; k < count; ++k) columns.push_back(first + step * k);
  return columns;
}

// Each group in turn: a group of fewer than two subjects prints "N<2" at column 20 instead
// of its rows; `table` prints the others, given the record before the group's first fit.
template <typename GroupTable>
void ForEachTabulatedGroup(const OutputStudy& study, Printer& lp, GroupTable table) {
  int first_of_group = study.FirstSubjectRecord - 1;
  for (int g = 1; g <= study.GroupCount(); ++g) {
    const int n = study.SubjectCount(g);
    if (n < 2) {
      lp.Tab(20);
      lp.PrintLine("N<2");
    } else {
      table(g, first_of_group);
    }
    first_of_group += n;
  }
}

void PrintGroupLine(Printer& lp, int column, int group) {
  lp.Tab(column);
  lp.PrintLine("Group " + FreeNumber(float(group)));
}

// Returns the model of the last subject record that holds a result (the first subject record
// when none does), whose sheet heads the secondary pages.
ResultsRecord PrintPrimaryTable(Platform& platform, OutputStudy& study) {
  Printer& lp = platform.Lp();
  ResultsRecord first;
  if (!ReadResults(study, study.FirstSubjectRecord, first)) first = ResultsRecord();
  const ParameterSheet sheet = FillParameterSheet(study.Units, first);
  const int columns = sheet.PrimaryCount;

  lp.Tab(25);
  lp.PrintLine("PRIMARY PHARMACOKINETIC PARAMETERS:");
  lp.PrintLine();
  PrintDashes(platform, 79);
  for (int k = 1; k <= columns; ++k) {
    lp.Tab(12 * k + 1);
    lp.Print(PictureString(10, sheet.PrimaryLabel[k]));
  }
  lp.EndLine();
  for (int k = 1; k <= columns; ++k) {
    lp.Tab(12 * k + 1);
    lp.Print(PictureString(10, sheet.PrimaryUnit[k]));
  }
  lp.EndLine();
  PrintDashes(platform, 79);

  ResultsRecord last_with_result = first;
  GroupStatistics stats;
  ForEachTabulatedGroup(study, lp, [&](int g, int first_of_group) {
    stats.Clear();
    PrintGroupLine(lp, 1, g);
    for (const SubjectFit& fit : ReadGroupFits(study, g, first_of_group)) {
      if (!fit.has_result) continue;
      last_with_result = fit.record;
      lp.Tab(2);
      lp.Print(FreeNumber(float(fit.subject)));
      for (int k = 1; k <= columns; ++k) {
        lp.Tab(12 * k - 4);
        lp.Print(PictureNumber(" #####.####", fit.record.Params[k - 1]));
        stats.Add(k, fit.record.Params[k - 1]);
      }
      lp.EndLine();
    }
    PrintDashes(platform, 79);
    PrintGroupStatisticsRows(platform, stats, EvenColumns(8, 12, columns));
    PrintDashes(platform, 79);
  });
  PrintFiveBlankLines(platform);
  return last_with_result;
}

void PrintSecondaryTitle(Printer& lp) {
  lp.Tab(15);
  lp.PrintLine("SECONDARY PHARMACOKINETIC PARAMETERS FOR BATCH DATA:");
}

// One page of secondary columns from..to (indices of the sheet).
void PrintSecondaryPage(Platform& platform, OutputStudy& study, const ParameterSheet& sheet,
                        int from, int to) {
  Printer& lp = platform.Lp();
  const int count = to - from + 1;
  PrintDashes(platform, 80);
  for (int i = 0; i < count; ++i) {
    lp.Tab(9 + 13 * i);
    lp.Print(PictureString(12, sheet.SecondaryLabel[from + i]));
  }
  lp.EndLine();
  for (int i = 0; i < count; ++i) {
    lp.Tab(9 + 13 * i);
    lp.Print(PictureString(12, sheet.SecondaryUnit[from + i]));
  }
  lp.EndLine();
  PrintDashes(platform, 80);

  GroupStatistics stats;
  ForEachTabulatedGroup(study, lp, [&](int g, int first_of_group) {
    stats.Clear();
    PrintGroupLine(lp, 2, g);
    for (const SubjectFit& fit : ReadGroupFits(study, g, first_of_group)) {
      lp.Tab(1);
      lp.Print(FreeNumber(float(fit.subject)));
      if (fit.has_result) {
        const ParameterSheet values =
            FillParameterSheet(study.Units, fit.record, fit.data, study.Ln2);
        for (int i = 0; i < count; ++i) {
          const int index = from + i;
          if (index > values.SecondaryCount || !values.SecondaryDefined[index]) continue;
          lp.Tab(8 + 12 * i);
          lp.Print(StatisticsValueText(values.SecondaryValue[index]));
          stats.Add(i + 1, values.SecondaryValue[index]);
        }
      }
      lp.EndLine();
    }
    PrintDashes(platform, 80);
    PrintGroupStatisticsRows(platform, stats, EvenColumns(8, 12, count));
  });
  lp.PrintLine();
}

}  // namespace

void PrintBatchParameterTables(Platform& platform, OutputStudy& study) {
  const ResultsRecord model_record = PrintPrimaryTable(platform, study);
  if (model_record.ModelNo < 1 || model_record.ModelNo > 9) return;
  const ParameterSheet sheet = FillParameterSheet(study.Units, model_record);
  Printer& lp = platform.Lp();
  PrintSecondaryTitle(lp);
  PrintSecondaryPage(platform, study, sheet, 1, std::min(kColumnsPerPage, sheet.SecondaryCount));
  if (sheet.SecondaryCount > kColumnsPerPage) {
    PrintFiveBlankLines(platform);
    PrintSecondaryTitle(lp);
    lp.PrintLine(" ");
    PrintSecondaryPage(platform, study, sheet, kColumnsPerPage + 1, sheet.SecondaryCount);
  }
  PrintFiveBlankLines(platform);
}

}  // namespace felk
