// Listings of a range of records: the screens of each record, the diagnostic plots, and the
// full printout of each record.
#include "output/goodness_of_fit.h"
#include "output/listings.h"
#include "output/menu_actions.h"
#include "output/parameter_tables.h"
#include "output/results_extent.h"
#include "output/screen_parts.h"
#include "screens/colours.h"
#include "study_files/number_text.h"

namespace felk {
namespace {

// The record must carry the number the study is currently at, as well as a result; a mismatch
// counts as no result.
bool HoldsResult(const OutputStudy& study) {
  return study.Record.RecordNo == study.RecordNo && study.Record.HasResult();
}

bool IsMomentRecord(const OutputStudy& study) {
  return study.Record.AlgorithmCode == kAlgorithmMoments;
}

// first, first + 1, ... stopping after the record that reaches `last`.
template <typename Show>
void ForEachRecord(const RecordRange& range, Show show) {
  // The test follows the call, so the first record is handled even when last is smaller: 3 to 5
  // gives 3, 4, 5, while 4 to 2 gives 4 alone. Leaving before the increment also keeps r from
  // running past last.
  for (int r = range.first;; ++r) {
    show(r);
    if (r >= range.last) break;
  }
}

}  // namespace

Status DisplayIndividualRecords(Platform& platform, OutputStudy& study) {
  const RecordRange range = AskRecordRange(platform);
  // A range reported as beyond the results ends the listing with Ok, since no damaged record was
  // met.
  if (ReportRangeBeyondResults(platform, study, range)) return Status::Ok();
  ShowStudyTitleScreen(platform, study);
  Status damage;
  ForEachRecord(range, [&](int r) {
    const RecordRead loaded = LoadRecord(platform, study, r);
    NoteDamage(damage, loaded);
    // The load is tested first, because the checks below read study.Record and mean something only
    // after a successful load. A bad record gets a pause and the loop goes on; the damage is
    // returned after the whole range.
    if (!loaded) {
      ContinuePause(platform);  // under "Bad record No."
    } else if (!HoldsResult(study)) {
      ShowNoResultMessage(platform, r);
    } else if (IsMomentRecord(study)) {
      ShowMomentRecord(platform, study);
    } else {
      ShowGoodnessOfFit(platform, study);
      ShowComparison(platform, study);
      ShowParameterTable(platform, study);
      PlotRecord(platform, study, false);
      PlotRecord(platform, study, true);
    }
  });
  return damage;
}

Status PlotRecordRange(Platform& platform, OutputStudy& study) {
  const RecordRange range = AskRecordRange(platform);
  if (ReportRangeBeyondResults(platform, study, range)) return Status::Ok();
  Status damage;
  ForEachRecord(range, [&](int r) {
    const RecordRead loaded = LoadRecord(platform, study, r);
    NoteDamage(damage, loaded);
    if (!loaded) {
      ContinuePause(platform);  // under "Bad record No."
    } else if (!HoldsResult(study)) {
      // A moment record matches no branch and is passed over without a message.
      ShowNoResultMessage(platform, r);
    } else if (!IsMomentRecord(study)) {
      PlotDiagnostics(platform, study);
    }
  });
  // Restores the text screen and its colours once, after the whole range, whatever mode the last
  // plot left.
  platform.Screen(0);
  platform.Color(kWhite, kLightBlue, kCyan);
  return damage;
}

// Expects a loaded record that holds a result; PrintIndividualRecords checks both before it calls
// this.
void PrintIndividualRecord(Platform& platform, OutputStudy& study) {
  if (IsMomentRecord(study)) {
    PrintMomentRecord(platform, study);
    return;
  }
  PrintGoodnessOfFit(platform, study);
  PrintParameterTable(platform, study);
  PrintComparison(platform, study);
  PlotRecord(platform, study, false);
  PlotRecord(platform, study, true);
}

Status PrintIndividualRecords(Platform& platform, OutputStudy& study) {
  const RecordRange range = AskRecordRange(platform);
  if (ReportRangeBeyondResults(platform, study, range)) return Status::Ok();
  PrintFiveBlankLines(platform);
  Status damage;
  ForEachRecord(range, [&](int r) {
    const RecordRead loaded = LoadRecord(platform, study, r);
    NoteDamage(damage, loaded);
    // A failed load and a record without a result share one printed line. The return leaves only
    // the lambda, so the next record still gets its turn.
    if (!loaded || !HoldsResult(study)) {
      platform.Lp().Tab(20);
      platform.Lp().PrintLine("No data or computation fail in record no.:" + FreeNumber(float(r)));
      return;
    }
    PrintIndividualRecord(platform, study);
  });
  return damage;
}

}  // namespace felk
