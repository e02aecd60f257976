// The batch tables of the subjects' fits: primary parameters, then secondary parameters in
// pages of at most six columns, each group with its Mean, S.D. and S.E. rows. A group whose
// subjects ended with different models gets one block per model, each under its own labels.
#include <algorithm>
#include <vector>

#include "output/group_statistics.h"
#include "output/model_blocks.h"
#include "pk/output_names.h"
#include "pk/parameter_sheet.h"
#include "output/parameter_tables.h"
#include "output/screen_parts.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

constexpr int kColumnsPerPage = 6;

std::vector<int> EvenColumns(int first, int step, int count) {
  std::vector<int> columns;
  for (int k = 0; k < count; ++k) columns.push_back(first + step * k);
  return columns;
}

// The groups in turn, each either too small for a table ("N<2": fewer than two subjects) or
// split into its model blocks. A block is headed by its model when its group mixes models or
// its model is not the one whose labels are in force.
struct PlannedBlock {
  ModelBlock block;
  bool headed = false;
};
struct PlannedGroup {
  int group = 0;
  bool tabulated = false;
  std::vector<PlannedBlock> blocks;
  Status damage;  // a damaged record met reading the group's fits
};

Status FirstDamage(const std::vector<PlannedGroup>& plan) {
  Status first;
  for (const PlannedGroup& g : plan) NoteDamage(first, g.damage);
  return first;
}

// Only the blocks that `included` accepts are planned; `in_force` is the model whose labels
// head the table.
template <typename Included>
std::vector<PlannedGroup> PlanBlocks(const OutputStudy& study, ResultsRecord in_force,
                                     Included included) {
  std::vector<PlannedGroup> plan;
  int first_of_group = study.FirstSubjectRecord - 1;
  for (int g = 1; g <= study.GroupCount(); first_of_group += study.SubjectCount(g), ++g) {
    PlannedGroup planned;
    planned.group = g;
    planned.tabulated = study.SubjectCount(g) >= 2;
    if (planned.tabulated) {
      const std::vector<SubjectFit> fits = ReadGroupFits(study, g, first_of_group);
      planned.damage = FirstDamage(fits);
      const std::vector<ModelBlock> blocks = SplitByModel(fits, in_force);
      for (const ModelBlock& b : blocks) {
        if (!included(b)) continue;
        const bool headed = blocks.size() > 1 || b.ModelNo != in_force.ModelNo;
        if (headed) in_force = b.Model;
        planned.blocks.push_back({b, headed});
      }
    }
    plan.push_back(planned);
  }
  return plan;
}

// The first block brings its own heading: the labels of the table's head would only repeat.
bool OpensWithOwnHeading(const std::vector<PlannedGroup>& plan) {
  for (const PlannedGroup& g : plan) {
    if (!g.blocks.empty()) return g.blocks.front().headed;
  }
  return false;
}

// Walks the plan: "N<2" at column 20 for a group too small, else `heading` before each headed
// block and `block` for every block.
template <typename Heading, typename Block>
void PrintPlan(Printer& lp, const std::vector<PlannedGroup>& plan, Heading heading, Block block) {
  for (const PlannedGroup& g : plan) {
    if (!g.tabulated) {
      lp.Tab(20);
      lp.PrintLine("N<2");
      continue;
    }
    for (const PlannedBlock& b : g.blocks) {
      if (b.headed) heading(b.block.Model);
      block(g.group, b.block);
    }
  }
}

void PrintGroupLine(Printer& lp, int column, int group) {
  lp.Tab(column);
  lp.PrintLine("Group " + FreeNumber(float(group)));
}

void PrintModelLine(Printer& lp, int model_no) { lp.PrintLine("Model :" + ModelName(model_no)); }

// A rule, the labels and the units of the primary parameters (cell k at column 12k + 1), a rule.
void PrintPrimaryHeading(Platform& platform, const ParameterSheet& sheet) {
  Printer& lp = platform.Lp();
  PrintDashes(platform, 79);
  for (const auto* line : {&sheet.PrimaryLabel, &sheet.PrimaryUnit}) {
    for (int k = 1; k <= sheet.PrimaryCount; ++k) {
      lp.Tab(12 * k + 1);
      lp.Print(PictureString(10, (*line)[k]));
    }
    lp.EndLine();
  }
  PrintDashes(platform, 79);
}

// The last subject record that holds a result (the first subject record when none does): its
// model heads the secondary pages.
struct PrimaryTable {
  ResultsRecord last_with_result;
  Status damage;
};

PrimaryTable PrintPrimaryTable(Platform& platform, OutputStudy& study) {
  Printer& lp = platform.Lp();
  ResultsRecord first;
  const RecordRead first_read = ReadResults(study, study.FirstSubjectRecord, first);
  if (!first_read) first = ResultsRecord();

  lp.Tab(25);
  lp.PrintLine("PRIMARY PHARMACOKINETIC PARAMETERS:");
  lp.PrintLine();
  const auto plan = PlanBlocks(study, first, [](const ModelBlock&) { return true; });
  Status damage = first_read.damage;
  NoteDamage(damage, FirstDamage(plan));
  if (!OpensWithOwnHeading(plan)) {
    PrintPrimaryHeading(platform, FillParameterSheet(study.Units, first));
  }

  ResultsRecord last_with_result = first;
  int last_group = 0, last_subject = 0;
  GroupStatistics stats;
  PrintPlan(
      lp, plan,
      [&](const ResultsRecord& model) {
        PrintModelLine(lp, model.ModelNo);
        PrintPrimaryHeading(platform, FillParameterSheet(study.Units, model));
      },
      [&](int g, const ModelBlock& block) {
        const int columns = FillParameterSheet(study.Units, block.Model).PrimaryCount;
        stats.Clear();
        PrintGroupLine(lp, 1, g);
        for (const SubjectFit& fit : block.Fits) {
          if (!fit.has_result) continue;
          if (g > last_group || (g == last_group && fit.subject > last_subject)) {
            last_group = g;
            last_subject = fit.subject;
            last_with_result = fit.record;
          }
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
  return {last_with_result, damage};
}

// The secondary indices of a model on page 1 (1 to 6) or page 2 (7 on); empty when last <
// first.
struct PageColumns {
  int first = 1, last = 0;
  int Count() const { return last - first + 1; }
};

PageColumns ColumnsOnPage(const ParameterSheet& sheet, int page) {
  if (page == 1) return {1, std::min(kColumnsPerPage, sheet.SecondaryCount)};
  return {kColumnsPerPage + 1, sheet.SecondaryCount};
}

bool HasColumnsOnPage(const UnitStrings& units, const ResultsRecord& model, int page) {
  return ColumnsOnPage(FillParameterSheet(units, model), page).Count() > 0;
}

// Accepts the model blocks that have columns on `page`.
auto BlocksWithColumnsOn(const UnitStrings& units, int page) {
  return [&units, page](const ModelBlock& block) {
    return HasColumnsOnPage(units, block.Model, page);
  };
}

// The model whose labels head page `page`: `preferred` when it has columns there, else the
// first model of a tabulated group that has; ModelNo 0 when no model has. The records it reads
// are those the primary table has read, and named when damaged.
ResultsRecord PageModel(const OutputStudy& study, const ResultsRecord& preferred, int page) {
  if (HasColumnsOnPage(study.Units, preferred, page)) return preferred;
  for (const PlannedGroup& g :
       PlanBlocks(study, ResultsRecord(), BlocksWithColumnsOn(study.Units, page))) {
    if (!g.blocks.empty()) return g.blocks.front().block.Model;
  }
  return ResultsRecord();
}

void PrintSecondaryTitle(Printer& lp) {
  lp.Tab(15);
  lp.PrintLine("SECONDARY PHARMACOKINETIC PARAMETERS FOR BATCH DATA:");
}

void PrintSecondaryHeading(Platform& platform, const ParameterSheet& sheet, PageColumns page) {
  Printer& lp = platform.Lp();
  PrintDashes(platform, 80);
  for (const auto* line : {&sheet.SecondaryLabel, &sheet.SecondaryUnit}) {
    for (int i = 0; i < page.Count(); ++i) {
      lp.Tab(9 + 13 * i);
      lp.Print(PictureString(12, (*line)[page.first + i]));
    }
    lp.EndLine();
  }
  PrintDashes(platform, 80);
}

// One page of secondary columns, headed by the labels of `page_model`.
Status PrintSecondaryPage(Platform& platform, OutputStudy& study, const ResultsRecord& page_model,
                        int page) {
  Printer& lp = platform.Lp();
  const auto heading = [&](const ResultsRecord& model) {
    const ParameterSheet sheet = FillParameterSheet(study.Units, model);
    PrintSecondaryHeading(platform, sheet, ColumnsOnPage(sheet, page));
  };
  const auto plan = PlanBlocks(study, page_model, BlocksWithColumnsOn(study.Units, page));
  if (!OpensWithOwnHeading(plan)) heading(page_model);

  GroupStatistics stats;
  PrintPlan(
      lp, plan,
      [&](const ResultsRecord& model) {
        PrintModelLine(lp, model.ModelNo);
        heading(model);
      },
      [&](int g, const ModelBlock& block) {
        const PageColumns columns =
            ColumnsOnPage(FillParameterSheet(study.Units, block.Model), page);
        stats.Clear();
        PrintGroupLine(lp, 2, g);
        for (const SubjectFit& fit : block.Fits) {
          lp.Tab(1);
          lp.Print(FreeNumber(float(fit.subject)));
          if (fit.has_result) {
            const ParameterSheet values =
                FillParameterSheet(study.Units, fit.record, fit.data, study.Ln2);
            for (int i = 0; i < columns.Count(); ++i) {
              const int index = columns.first + i;
              if (index > values.SecondaryCount || !values.SecondaryDefined[index]) continue;
              lp.Tab(8 + 12 * i);
              lp.Print(StatisticsValueText(values.SecondaryValue[index]));
              stats.Add(i + 1, values.SecondaryValue[index]);
            }
          }
          lp.EndLine();
        }
        PrintDashes(platform, 80);
        PrintGroupStatisticsRows(platform, stats, EvenColumns(8, 12, columns.Count()));
      });
  lp.PrintLine();
  return FirstDamage(plan);
}

}  // namespace

Status PrintBatchParameterTables(Platform& platform, OutputStudy& study) {
  const PrimaryTable primary = PrintPrimaryTable(platform, study);
  Status damage = primary.damage;
  const ResultsRecord first_page = PageModel(study, primary.last_with_result, 1);
  if (first_page.ModelNo == 0) return damage;  // no subject has secondary parameters
  Printer& lp = platform.Lp();
  PrintSecondaryTitle(lp);
  NoteDamage(damage, PrintSecondaryPage(platform, study, first_page, 1));
  const ResultsRecord second_page = PageModel(study, primary.last_with_result, 2);
  if (second_page.ModelNo != 0) {
    PrintFiveBlankLines(platform);
    PrintSecondaryTitle(lp);
    lp.PrintLine(" ");
    NoteDamage(damage, PrintSecondaryPage(platform, study, second_page, 2));
  }
  PrintFiveBlankLines(platform);
  return damage;
}

}  // namespace felk
