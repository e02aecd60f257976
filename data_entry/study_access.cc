/*
 * Gives the menu options their access to a study on disk, with the file names kept in the session.
 * ObtainFileNames or SetStudyNames must have run before a title or data file is touched. The read
 * and write helpers turn a failed Status into a shown message and a false result, so callers only
 * need to stop.
 */
#include "data_entry/study_access.h"

#include "data_entry/design_form.h"
#include "data_entry/line_input.h"
#include "data_entry/screen_parts.h"
#include "platform/files.h"
#include "screens/colours.h"
#include "study_files/study_names.h"

namespace felk {

void ObtainFileNames(Platform& p, EntrySession& s) {
  if (s.FileNameKnown) return;
  std::string base;
  // A name that SafeBaseName reduces to nothing redraws the box and asks again.
  while (base.empty()) {
    p.Cls();
    DrawFileNameBox(p);
    p.Color(kYellow, kBlue);
    base = SafeBaseName(AskLine(p, 7, 25, "File name =", 0, 23));
  }
  SetStudyNames(s, base, false);
  p.Color(kWhite, kLightBlue);
}

void SetStudyNames(EntrySession& s, const std::string& base, bool new_study) {
  s.base = base;
  if (new_study) {
    s.TitleFileName = ResolveNoCase(base + ".tit");
    s.DataFileName = ResolveNoCase(base + ".inp");
  } else {
    const StudyFileNames names = StudyFilesFor(base);
    s.TitleFileName = names.title;
    s.DataFileName = names.data;
  }
  s.FileNameKnown = true;
}

bool LoadStudyTitle(Platform& p, EntrySession& s) {
  const Status status = ReadTitle(s.TitleFileName, s.title);
  if (status) return true;
  // Clearing the flag is what makes ObtainFileNames prompt again instead of returning at once.
  s.FileNameKnown = false;
  ShowFailure(p, status.message);
  return false;
}

bool OpenStudyData(Platform& p, const EntrySession& s, DataFile& file, bool create) {
  const Status status = file.Open(s.DataFileName, create);
  if (!status) ShowFailure(p, status.message);
  return status.ok;
}

bool ReadStudyRecord(Platform& p, const DataFile& file, int record_no, CtRecord& record) {
  const Status status = file.Read(record_no, record);
  if (!status) ShowFailure(p, status.message);
  return status.ok;
}

bool SaveStudyTitle(Platform& p, EntrySession& s) {
  // Changes the title in memory too, not just the file written.
  ClearInfusionTimesOffRoute(s.title);
  const Status status = WriteTitle(s.TitleFileName, s.title);
  if (!status) ShowFailure(p, status.message);
  return status.ok;
}

}  // namespace felk
