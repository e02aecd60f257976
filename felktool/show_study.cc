/*
 * Builds a plain text listing of a study from its title file and its data file. The title gives
 * the items, the route, the group designs and the number of records; the data records follow in
 * file order, with their time and concentration pairs. The first read that fails ends the work and
 * its status is returned. The text is cleared once the title has been read, so a later failure
 * leaves a partial listing in it.
 */
#include "felktool/show_study.h"

#include "study_files/study_files.h"
#include "felktool/mean_rules.h"
#include "felktool/subject_ids.h"

namespace felk::tool {

Status ShowStudy(const std::string& base, std::string& text) {
  const StudyFileNames names = StudyFilesFor(base);
  StudyTitle title;
  Status s = ReadTitle(names.title, title);
  if (!s) return s;
  text.clear();
  for (const TitleItem& item : title.TitleItems) text += item.label + ": " + item.value + "\n";
  text += "Route:" + FreeNumber(static_cast<float>(title.RouteCode)) + title.RouteName + "\n";
  text += "Dosage groups:" + FreeNumber(static_cast<float>(title.GroupCount)) + "\n";
  for (int g = 0; g < title.GroupCount; ++g) {
    const GroupDesign& d = title.GroupTable[g];
    text += "  group" + FreeNumber(static_cast<float>(g + 1)) + "subjects" +
            FreeNumber(static_cast<float>(d.SubjectCount)) + "dose" + FreeNumber(d.Dose) +
            "infusion time" + FreeNumber(d.InfusionTime) + "\n";
  }
  SubjectIds ids;
  ids.Load(base);
  MeanRules rules;
  rules.Load(base);
  DataFile data;
  s = data.OpenForReading(names.data);
  if (!s) return s;
  // Records count from 1, the groups' mean curves first. With 2 groups, records 1 and 2 are means
  // and record 3 is subject 1; subject numbers run on across groups.
  for (int n = 1; n <= title.RecordCount(); ++n) {
    CtRecord r;
    s = data.Read(n, r);
    if (!s) return s;
    const bool mean = n <= title.GroupCount;
    // An ID is added for subjects alone and a mean rule for means alone, each left out when empty.
    text += "Data No." + FreeNumber(static_cast<float>(n)) + "group" +
            FreeNumber(static_cast<float>(r.GroupNo)) +
            (mean ? std::string("mean data")
                  : "subject" + FreeNumber(static_cast<float>(n - title.GroupCount))) +
            (mean || ids.IdOf(r).empty() ? std::string() : "ID " + ids.IdOf(r)) +
            (mean && !rules.RuleOf(r).empty() ? ": " + rules.RuleOf(r) : std::string()) + "\n";
    for (int k = 0; k < r.PairCount; ++k) {
      text += "   " + PictureNumber("####.####", r.Times[k]) + "  " +
              PictureNumber("######.####", r.Concentrations[k]) + "\n";
    }
  }
  return Status::Ok();
}

}  // namespace felk::tool
