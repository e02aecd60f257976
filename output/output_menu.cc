// The OUTPUT MENU and the ROUTINE PRINTOUT menu.
#include <utility>
#include <vector>

#include "output/criteria_tables.h"
#include "output/listings.h"
#include "output/menu_actions.h"
#include "output/parameter_tables.h"
#include "output/screen_parts.h"
#include "screens/colours.h"
#include "screens/menu.h"

namespace felk {
namespace {

// The prompt at `column` of row 23; the question answered by one key.
MenuTable OutputMenuTable(std::vector<MenuItem> items, int column, MenuColours item_colours) {
  // The prompt and the question share row 23. The question reads "Option 3, Are You Sure (y/n)"
  // from column 28, and the blanking from column 1 over 78 columns lets the prompt come back on a
  // clean row.
  return {.items = std::move(items),
          .item_column = column,
          .item_colours = item_colours,
          .prompt_row = 23,
          .prompt_column = column,
          .prompt = "Please Select the Option ",
          .blank_column = 1,
          .blank_width = 78,
          .question_column = 28,
          .question = ", Are You Sure (y/n) ",
          .answer_by_key = true};
}

// The number of an item is the value RunOutputMenu switches on, so items and cases must change
// together. Item 5 has no case of its own and is handled by the default.
const MenuTable kOutputMenu = OutputMenuTable(
    {
        {1, "1.    Routine Print Out", 7},
        {2, "2.    Display Individual Data", 9},
        {3, "3.    Correlation Plot and Error Scattergram", 11},
        {4, "4.    Printing of Contains in Output Files", 13},
        {5, "5.    Exit to Main Menu", 15},
    },
    25, {kWhite, kLightBlue});

// These numbers belong to the switch in RunRoutinePrintoutMenu, where item 7 is handled by the
// default.
const MenuTable kRoutineMenu = OutputMenuTable(
    {
        {1, "1.    Title Files", 6},
        {2, "2.    For Selection of Models", 8},
        {3, "3.    For Batch or Group Computed Records", 10},
        {4, "4.    For Computation Specified by User", 12},
        {5, "5.    For Individual Computed Records", 14},
        {6, "6.    For Results of Statistical Moment", 16},
        {7, "7.    Back to Output Menu", 18},
    },
    20, {kWhite, kBlue});

// Every key the output menus wait for leaves the screen's colours white on light blue.
const MenuHooks kOutputKeys{.wait_key = WaitOutputKey, .redraw = nullptr};

void DrawOutputMenu(Platform& platform) {
  // A listing chosen before, such as the plots, may have left another screen mode, so the mode is
  // set on every pass before anything is drawn.
  platform.Screen(0);
  platform.Cls();
  DrawScreenFrame(platform);
  platform.Color(kLightRed, kBlue, kCyan);
  platform.PrintAt(3, 34, "OUTPUT  MENU");
  platform.PrintAt(4, 34, Cp437(220, 12));
}

// Sets no screen mode itself: the output menu has set it before the first pass, and the loop of
// RunRoutinePrintoutMenu sets it again after each listing.
void DrawRoutineMenu(Platform& platform) {
  platform.Cls();
  DrawScreenFrame(platform);
  platform.Color(kLightRed, kBlue, kCyan);
  platform.PrintAt(2, 28, "ROUTINE PRINTOUT");
  platform.PrintAt(3, 28, std::string(16, '='));
}

Status PrintSelectionOfModels(Platform& platform, OutputStudy& study) {
  Status damage;
  for (int g = 1; g <= study.GroupCount(); ++g) {
    // Damage met in one group's table is noted, and the tables of the other groups still print.
    NoteDamage(damage, PrintMeanCriteriaTable(platform, study, g));
  }
  // The moment table covers all groups by itself, so it stands outside the loop and prints once.
  NoteDamage(damage, PrintMeanMomentTable(platform, study));
  return damage;
}

// The order of the calls is the order on the paper: criteria, parameters, moments. All three print
// even when an earlier one reports damage.
Status PrintBatchRecords(Platform& platform, OutputStudy& study) {
  Status damage = PrintBatchCriteriaTable(platform, study);
  NoteDamage(damage, PrintBatchParameterTables(platform, study));
  NoteDamage(damage, PrintSubjectMomentTable(platform, study));
  return damage;
}

Status PrintMomentResults(Platform& platform, OutputStudy& study) {
  Status damage = PrintMeanMomentTable(platform, study);
  NoteDamage(damage, PrintSubjectMomentTable(platform, study));
  return damage;
}

// The title files read no record.
Status PrintTitles(Platform& platform, OutputStudy& study) {
  PrintTitleFiles(platform, study);
  // RunListing takes functions that return a Status, so a printout with no damage to report
  // returns Ok.
  return Status::Ok();
}

}  // namespace

// Redraws the whole menu after every option. The loop is left by way of option 5 alone, which
// starts the launcher before returning.
void RunOutputMenu(Platform& platform, OutputStudy& study) {
  for (;;) {
    DrawOutputMenu(platform);
    DrawMenuItems(platform, kOutputMenu);
    switch (SelectMenuOption(platform, kOutputMenu, kOutputKeys)) {
      case 1:
        RunRoutinePrintoutMenu(platform, study);
        break;
      case 2:
        RunListing(platform, study, DisplayIndividualRecords);
        break;
      case 3:
        RunListing(platform, study, PlotRecordRange);
        break;
      case 4:
        RunListing(platform, study, PrintComputationList);
        break;
      default:
        StartLauncher(platform, "a:felk.exe");
        return;
    }
  }
}

void RunRoutinePrintoutMenu(Platform& platform, OutputStudy& study) {
  for (;;) {
    DrawRoutineMenu(platform);
    DrawMenuItems(platform, kRoutineMenu);
    switch (SelectMenuOption(platform, kRoutineMenu, kOutputKeys)) {
      case 1:
        // The title printout alone passes true here. With the data file gone the titles still
        // print, while the computation list reports the missing file.
        RunListing(platform, study, PrintTitles, true);
        break;
      case 2:
        RunListing(platform, study, PrintSelectionOfModels);
        break;
      case 3:
        RunListing(platform, study, PrintBatchRecords);
        break;
      case 4:
        RunListing(platform, study, PrintUserCriteriaTable);
        break;
      case 5:
        RunListing(platform, study, PrintIndividualRecords);
        break;
      case 6:
        RunListing(platform, study, PrintMomentResults);
        break;
      default:
        // Returns to RunOutputMenu, which draws its own menu again.
        return;
    }
    platform.Screen(0);
  }
}

}  // namespace felk
