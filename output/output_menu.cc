// The OUTPUT MENU and the ROUTINE PRINTOUT menu.
#include "output/criteria_tables.h"
#include "output/listings.h"
#include "output/menu_actions.h"
#include "output/menu_table.h"
#include "output/parameter_tables.h"
#include "output/screen_parts.h"
#include "screens/colours.h"

namespace felk {
namespace {

const std::vector<MenuItem> kOutputMenu = {
    {1, "1.    Routine Print Out", 7},
    {2, "2.    Display Individual Data", 9},
    {3, "3.    Correlation Plot and Error Scattergram", 11},
    {4, "4.    Printing of Contains in Output Files", 13},
    {5, "5.    Exit to Main Menu", 15},
};

const std::vector<MenuItem> kRoutineMenu = {
    {1, "1.    Title Files", 6},
    {2, "2.    For Selection of Models", 8},
    {3, "3.    For Batch or Group Computed Records", 10},
    {4, "4.    For Computation Specified by User", 12},
    {5, "5.    For Individual Computed Records", 14},
    {6, "6.    For Results of Statistical Moment", 16},
    {7, "7.    Back to Output Menu", 18},
};

void DrawOutputMenu(Platform& platform) {
  platform.Screen(0);
  platform.Cls();
  DrawScreenFrame(platform);
  platform.Color(kLightRed, kBlue, kCyan);
  platform.PrintAt(3, 34, "OUTPUT  MENU");
  platform.PrintAt(4, 34, Cp437(220, 12));
}

void DrawRoutineMenu(Platform& platform) {
  platform.Cls();
  DrawScreenFrame(platform);
  platform.Color(kLightRed, kBlue, kCyan);
  platform.PrintAt(2, 28, "ROUTINE PRINTOUT");
  platform.PrintAt(3, 28, std::string(16, '='));
}

void PrintSelectionOfModels(Platform& platform, OutputStudy& study) {
  for (int g = 1; g <= study.GroupCount(); ++g) PrintMeanCriteriaTable(platform, study, g);
  PrintMeanMomentTable(platform, study);
}

void PrintBatchRecords(Platform& platform, OutputStudy& study) {
  PrintBatchCriteriaTable(platform, study);
  PrintBatchParameterTables(platform, study);
  PrintSubjectMomentTable(platform, study);
}

void PrintMomentResults(Platform& platform, OutputStudy& study) {
  PrintMeanMomentTable(platform, study);
  PrintSubjectMomentTable(platform, study);
}

}  // namespace

void RunOutputMenu(Platform& platform, OutputStudy& study) {
  const MenuLayout menu{&kOutputMenu, 25, 7, 9, 25};
  for (;;) {
    DrawOutputMenu(platform);
    DrawMenuItems(platform, menu);
    switch (SelectMenuOption(platform, menu)) {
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
  const MenuLayout menu{&kRoutineMenu, 20, 7, 1, 20};
  for (;;) {
    DrawRoutineMenu(platform);
    DrawMenuItems(platform, menu);
    switch (SelectMenuOption(platform, menu)) {
      case 1:
        RunListing(platform, study, PrintTitleFiles, true);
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
        return;
    }
    platform.Screen(0);
  }
}

}  // namespace felk
