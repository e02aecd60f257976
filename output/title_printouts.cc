// The study's title screen and the printout of the title files with the experimental design.
#include "output/listings.h"
#include "pk/output_names.h"
#include "output/screen_parts.h"
#include "screens/colours.h"
#include "study_files/number_text.h"

namespace felk {

// Needs ReadOutputTitle to have filled the study, since values 1 and 2 form the heading. Item k
// goes on row 4 + k, so item 1 stands on row 5 and item 11 on row 15, between the frame's top and
// bottom rows.
void ShowStudyTitleScreen(Platform& platform, const OutputStudy& study) {
  platform.Cls();
  platform.Color(kLightMagenta, kBlue);
  platform.PrintAt(3, 8,
                   "A pharmacokinetic study of " + study.TitleValue(1) + " in " + study.TitleValue(2));
  for (int k = 1; k <= kTitleItemCount; ++k) {
    platform.Color(kLightGreen, kBlue);
    platform.PrintAt(4 + k, 6, study.TitleLabel(k));
    platform.Color(kYellow, kBlue);
    platform.PrintAt(4 + k, 46, study.TitleValue(k));
  }
  platform.Color(kWhite, kLightBlue);
  DrawScreenFrame(platform);
  ContinuePause(platform);
}

void PrintTitleFiles(Platform& platform, OutputStudy& study) {
  Printer& lp = platform.Lp();
  // Tabs to a column and prints without ending the line, so several calls build one line, and each
  // finished line needs its own EndLine.
  auto at = [&lp](int column, const std::string& text) {
    lp.Tab(column);
    lp.Print(text);
  };
  at(10, "A PHARMACOKINETIC STUDY OF " + study.TitleValue(1) + " IN " + study.TitleValue(2));
  lp.EndLine();
  lp.PrintLine();
  for (int k = 1; k <= kTitleItemCount; ++k) {
    at(4, study.TitleLabel(k));
    at(40, study.TitleValue(k));
    lp.EndLine();
  }
  PrintFiveBlankLines(platform);
  at(4, "EXPERIMENTAL DESIGN");
  lp.EndLine();
  at(4, "Route of Administration: ");
  // A route code outside 0 to 2 prints an empty name, because OutputRouteName checks the range.
  at(30, OutputRouteName(study.RouteCode()));
  lp.EndLine();
  at(4, "No of Dosage Groups: ");
  at(30, FreeNumber(float(study.GroupCount())));
  lp.EndLine();
  at(4, "Dosage unit:  " + study.TitleValue(11));
  lp.EndLine();
  lp.PrintLine();
  at(4, "Group");
  at(14, "No.");
  at(24, "Dose");
  lp.EndLine();
  for (int g = 1; g <= study.GroupCount(); ++g) {
    // Groups are numbered from 1 on paper but from 0 in the table, so group 1 is entry 0.
    const GroupDesign& design = study.Title.GroupTable[g - 1];
    at(4, FreeNumber(float(g)));
    at(14, FreeNumber(float(design.SubjectCount)));
    at(24, FreeNumber(design.Dose));
    lp.EndLine();
  }
  PrintFiveBlankLines(platform);
}

}  // namespace felk
