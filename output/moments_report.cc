// The statistical-moment results: the screen of one moment record, its printer block and the
// two printer tables of the mean data and of the subjects.
#include <cmath>
#include <vector>

#include "output/group_statistics.h"
#include "output/menu_actions.h"
#include "pk/moment_values.h"
#include "output/screen_parts.h"
#include "screens/colours.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

constexpr MomentArea kAreas[] = {MomentArea::Infinite, MomentArea::LastTime};
constexpr const char* kNoResultMessage = "No data or computation fail in record no.:";

// A table value; undefined values and exactly 99999 leave the cell empty.
std::string TableValue(const MomentValues& mv, int k) {
  return mv.Defined[k] ? StatisticsValueText(mv.Value[k]) : std::string();
}

// The heading of a moment table: column 0 (first_label, empty unit) when first_label is given,
// then the moment values 1-5, each cell a 12-character string at its print column.
void PrintMomentTableHeading(Platform& platform, const UnitStrings& units, const char* first_label,
                             const std::vector<int>& columns) {
  Printer& lp = platform.Lp();
  PrintDashes(platform, 80);
  // Shifts the column index to a value number. With a label, column 0 gives k = 0 and column 1
  // gives k = 1; without one, column 0 already gives k = 1.
  const std::size_t first_value = first_label ? 1 : 0;
  for (int line = 0; line < 2; ++line) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const int k = static_cast<int>(c + 1 - first_value);
      std::string cell;
      if (k == 0)
        cell = line == 0 ? first_label : "";
      else
        cell = line == 0 ? MomentLabel(k) : MomentUnit(units, k);
      lp.Tab(columns[c]);
      lp.Print(PictureString(12, cell));
    }
    lp.EndLine();
  }
  PrintDashes(platform, 80);
}

// Values 1-5 at columns[offset ...].
void PrintMomentRow(Platform& platform, const MomentValues& mv, const std::vector<int>& columns,
                    std::size_t offset) {
  // Each value tabs to its own column, so a cell left out does not move the ones after it. The
  // line is ended even when all five cells are empty, which also closes a line where the caller
  // has already printed a number.
  Printer& lp = platform.Lp();
  for (int k = 1; k <= 5; ++k) {
    const std::string text = TableValue(mv, k);
    if (text.empty()) continue;
    lp.Tab(columns[offset + static_cast<std::size_t>(k - 1)]);
    lp.Print(text);
  }
  lp.EndLine();
}

void PrintAreaCaption(Platform& platform, const char* start, MomentArea area) {
  platform.Lp().Tab(30);
  platform.Lp().PrintLine(std::string(start) + MomentAreaName(area));
}

// The record must carry the number it was read under as well as a result; a slot that was never
// written fails the first test.
bool HoldsResult(const ResultsRecord& record, int record_no) {
  return record.RecordNo == record_no && record.HasResult();
}

}  // namespace

// Works on study.Record and study.Data as they stand and reads no file, so the caller must have
// selected the moment record first. The two areas come as two screens, each held until its pause
// is answered.
void ShowMomentRecord(Platform& platform, OutputStudy& study) {
  for (MomentArea area : kAreas) {
    const MomentValues mv = ComputeMomentValues(study.Record, study.Data, area);
    platform.Cls();
    platform.Color(kLightMagenta, kBlue);
    platform.PrintAt(3, 30, "STATISTICAL MOMENT");
    platform.PrintAt(4, 30, std::string("Area ( 0 - ") + MomentAreaName(area));
    platform.Color(kLightGreen, kBlue);
    platform.PrintAt(5, 60, "   Record No.: " + FreeNumber(static_cast<float>(study.RecordNo)));
    platform.Color(kYellow, kBlue);
    platform.PrintAt(8, 2, ScreenRule());
    platform.PrintAt(9, 15, "PARAMETER           UNIT                VALUE");
    platform.PrintAt(10, 2, ScreenRule());
    for (int k = 1; k <= kMomentValueCount; ++k) {
      // Value 1 stands in row 12 and value 6, the terminal K, in row 17, which keeps clear of the
      // closing rule in row 19.
      const int row = 11 + k;
      platform.PrintAt(row, 15, PictureString(15, MomentLabel(k)));
      platform.PrintAt(row, 32, PictureString(13, MomentUnit(study.Units, k)));
      // An undefined value leaves its place blank, while the label and the unit of the row remain.
      if (mv.Defined[k])
        platform.PrintAt(row, 45, PictureNumber(" ##########.######", mv.Value[k]));
    }
    platform.PrintAt(19, 2, ScreenRule());
    DrawScreenFrame(platform);
    ContinuePause(platform);
  }
}

// Like the screen version it takes the record already selected in `study`. The paper shows values
// 1-5, without the K that the screen adds.
void PrintMomentRecord(Platform& platform, OutputStudy& study) {
  static const std::vector<int> kColumns = {3, 16, 29, 42, 55, 68};
  Printer& lp = platform.Lp();
  for (MomentArea area : kAreas) {
    const MomentValues mv = ComputeMomentValues(study.Record, study.Data, area);
    PrintFiveBlankLines(platform);
    lp.Tab(30);
    lp.PrintLine("STATISTICAL MOMENT");
    lp.PrintLine();
    PrintAreaCaption(platform, "Area (0 - ", area);
    PrintMomentTableHeading(platform, study.Units, "Record No.", kColumns);
    lp.Tab(kColumns[0]);
    // The line stays open after the number; PrintMomentRow fills in the values and ends it.
    lp.Print(PictureNumber("###", static_cast<float>(study.RecordNo)));
    PrintMomentRow(platform, mv, kColumns, 1);
    PrintDashes(platform, 79);
  }
}

// Goes through all groups once per area, so the mean records are read twice. Damage is noted and
// returned at the end, and the remaining groups are still printed.
Status PrintMeanMomentTable(Platform& platform, OutputStudy& study) {
  static const std::vector<int> kColumns = {5, 17, 29, 41, 53, 65};
  Printer& lp = platform.Lp();
  PrintFiveBlankLines(platform);
  Status damage;
  for (MomentArea area : kAreas) {
    lp.Tab(10);
    lp.PrintLine("PARAMETERS OF STATISTIC MOMENT ALGORITHM FOR MEAN DATA");
    PrintAreaCaption(platform, "Area ( 0 - ", area);
    ReadOutputTitle(study);
    PrintMomentTableHeading(platform, study.Units, "Mean No.", kColumns);
    for (int g = 1; g <= study.GroupCount(); ++g) {
      const int record_no = study.Layout.MeanMomentRecord(g);
      ResultsRecord record;
      CtRecord data;
      const RecordRead read = ReadResults(study, record_no, record);
      NoteDamage(damage, read);
      // Whatever a failed read left in the record is dropped before HoldsResult looks at it.
      if (!read) record = ResultsRecord();
      if (!HoldsResult(record, record_no)) {
        // A group whose moments were never computed is named rather than shown as zeros.
        lp.Tab(20);
        lp.PrintLine(kNoResultMessage + FreeNumber(static_cast<float>(record_no)));
        continue;
      }
      const RecordRead data_read = ReadData(study, record.DataNo, data);
      NoteDamage(damage, data_read);
      // The row is still printed when the data record cannot be read; the moments are then
      // computed with an empty CtRecord.
      if (!data_read) data = CtRecord();
      const MomentValues mv = ComputeMomentValues(record, data, area);
      lp.Tab(kColumns[0]);
      lp.Print(PictureNumber("###", static_cast<float>(g)));
      PrintMomentRow(platform, mv, kColumns, 1);
    }
    PrintDashes(platform, 79);
    PrintFiveBlankLines(platform);
  }
  return damage;
}

Status PrintSubjectMomentTable(Platform& platform, OutputStudy& study) {
  // No column is listed for the subject number: it is printed at column 2, and the values start at
  // offset 0.
  static const std::vector<int> kColumns = {8, 21, 34, 47, 60};
  Printer& lp = platform.Lp();
  Status damage;
  for (MomentArea area : kAreas) {
    lp.Tab(10);
    lp.PrintLine("PARAMETERS OF STATISTICAL MOMENT ALGORITHM FOR GROUP DATA:");
    PrintAreaCaption(platform, "Area ( 0 - ", area);
    PrintMomentTableHeading(platform, study.Units, nullptr, kColumns);
    for (int g = 1; g <= study.GroupCount(); ++g) {
      lp.Tab(2);
      lp.PrintLine("Group " + FreeNumber(static_cast<float>(g)));
      const int subjects = study.SubjectCount(g);
      // A group of one subject gets its heading line and nothing else. A group of none goes on, so
      // its statistics rows appear without values.
      if (subjects == 1) continue;
      // Declared inside the group loop so that neither the previous group nor the other area adds
      // to these statistics.
      GroupStatistics stats;
      for (int j = 1; j <= subjects; ++j) {
        const int record_no = study.Layout.SubjectMomentRecord(g, j);
        ResultsRecord record;
        const RecordRead read = ReadResults(study, record_no, record);
        NoteDamage(damage, read);
        // A subject without moments is passed over silently, unlike a group in the mean table,
        // which gets a message line.
        if (!read || !HoldsResult(record, record_no)) continue;
        CtRecord data;
        const RecordRead data_read = ReadData(study, record.DataNo, data);
        NoteDamage(damage, data_read);
        if (!data_read) data = CtRecord();
        const MomentValues mv = ComputeMomentValues(record, data, area);
        lp.Tab(2);
        lp.Print(FreeNumber(static_cast<float>(j)));
        PrintMomentRow(platform, mv, kColumns, 0);
        for (int k = 1; k <= 5; ++k) {
          // An undefined value must stay out of the statistics, or the placeholder held in
          // Value[k] would shift the mean.
          if (mv.Defined[k]) stats.Add(k, mv.Value[k]);
        }
      }
      PrintDashes(platform, 79);
      PrintGroupStatisticsRows(platform, stats, kColumns);
      PrintDashes(platform, 79);
    }
    PrintFiveBlankLines(platform);
  }
  return damage;
}

}  // namespace felk
