// The title-file parser on any bytes: a file it accepts holds a sound design, and writing that
// design out again gives a file it reads back to the same text, as long as no text holds a
// quote or a line end (a quoted text cannot hold those; only a hand-made file has them).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "study_files/title_file.h"

namespace {

bool Quotable(const std::string& text) { return text.find_first_of("\"\r\n") == std::string::npos; }

bool EveryTextQuotable(const felk::StudyTitle& title) {
  for (const felk::TitleItem& item : title.TitleItems) {
    if (!Quotable(item.label) || !Quotable(item.value)) return false;
  }
  return Quotable(title.RouteName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace felk;
  const std::string text(reinterpret_cast<const char*>(data), size);
  StudyTitle title;
  const Status status = ParseTitleFile(text, "FUZZ.TIT", title);
  if (!status.ok) {
    if (status.message.find("FUZZ.TIT") == std::string::npos) std::abort();
    return 0;
  }
  if (title.GroupCount < 1 || title.GroupCount > kMaxGroups) std::abort();
  int total = 0;
  for (int g = 0; g < title.GroupCount; ++g) {
    if (title.GroupTable[g].SubjectCount < 0) std::abort();
    if (!std::isfinite(title.GroupTable[g].Dose)) std::abort();
    total += title.GroupTable[g].SubjectCount;
  }
  if (title.SubjectTotal != total) std::abort();

  if (!EveryTextQuotable(title)) return 0;
  const std::string written = FormatTitleFile(title);
  StudyTitle again;
  if (!ParseTitleFile(written, "FUZZ.TIT", again).ok) std::abort();
  if (FormatTitleFile(again) != written) std::abort();
  return 0;
}
