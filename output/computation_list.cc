// LIST OF COMPUTATION DATA: every written record of 1 ... 2 x LastSubjectMomentRecord with its
// algorithm, weight, compartments and data.
#include "output/listings.h"
#include "pk/output_names.h"
#include "output/screen_parts.h"
#include "study_files/number_text.h"

namespace felk {

Status PrintComputationList(Platform& platform, OutputStudy& study) {
  Printer& lp = platform.Lp();
  PrintFiveBlankLines(platform);
  ResultsFile file;
  if (Status s = file.OpenForReading(study.ResultsFileName); !s) {
    ShowOutputMessage(platform, s.message);
    return Status::Ok();
  }
  lp.Tab(20);
  lp.PrintLine("LIST OF COMPUTATION DATA");
  PrintDashes(platform, 74);
  lp.PrintLine("Record No.    Algorithm     Weight     Compartment          Data");
  PrintDashes(platform, 74);
  Status damage;
  for (int r = 1; r <= 2 * study.LastSubjectMomentRecord; ++r) {
    ResultsRecord rec;
    if (Status read = file.Read(r, rec); !read) {
      // A damaged record is listed as never written; the listing names it when it ends.
      NoteDamage(damage, read);
      continue;
    }
    if (rec.AlgorithmCode == kAlgorithmFailed) {
      lp.Print(FreeNumber(float(rec.RecordNo)));
      lp.NextZone();
      lp.PrintLine("No Data in record or computation fail");
      continue;
    }
    if (rec.RecordNo != r) continue;  // never written
    const bool moments = rec.AlgorithmCode == kAlgorithmMoments;
    lp.Print(FreeNumber(float(rec.RecordNo)));
    lp.NextZone();
    lp.Print(AlgorithmName(rec.AlgorithmCode));
    lp.NextZone();
    lp.Print(moments ? " " : WeightName(rec.WeightCode));
    lp.NextZone();
    lp.Print(moments ? " " : FreeNumber(float(rec.CompartmentCount)));
    lp.Print(" ");
    lp.PrintLine(study.IsSubjectData(rec.DataNo)
                     ? "Subject no. " + FreeNumber(float(rec.DataNo - study.GroupCount()))
                     : "Mean of group " + FreeNumber(float(rec.DataNo)));
  }
  PrintDashes(platform, 74);
  file.Close();
  return damage;
}

}  // namespace felk
