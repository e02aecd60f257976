// felktool compute on a study from any bytes: the title and data files cut from the input at
// the line "@INP@" (and old results after "@OUT@"), then --auto and --batch MODEL/WEIGHT as the
// input's size chooses. A refusal says why, and a computation leaves no temporary file behind
// however it ends. Studies of more than 2 groups or 5 subjects are passed over to keep the
// harness quick.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "felktool/tool_main.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/scratch_folder.h"
#include "study_files/title_file.h"

using felk::fuzz::WriteFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static felk::fuzz::ScratchFolder folder;
  folder.Clear();
  const felk::fuzz::StudyInput input = felk::fuzz::SplitStudyInput(data, size);
  WriteFile("FUZZ.TIT", input.Title);
  WriteFile("FUZZ.INP", input.Records);
  if (!input.Results.empty()) WriteFile("FUZZ.OUT", input.Results);
  felk::StudyTitle parsed;
  if (felk::ParseTitleFile(input.Title, "FUZZ.TIT", parsed) &&
      (parsed.GroupCount > 2 || parsed.SubjectTotal > 5)) {
    return 0;
  }
  std::vector<std::string> args = {"compute", "FUZZ"};
  if ((size / 27) % 2 == 0) args.push_back("--auto");
  if ((size / 54) % 2 == 0 || args.size() == 2) {
    args.push_back("--batch");
    args.push_back(std::to_string(size % 9 + 1) + "/" + std::to_string((size / 9) % 3 + 1));
  }
  std::ostringstream out, err;
  const int status = felk::tool::RunTool(args, out, err);
  if (status != felk::tool::kExitOk && err.str().empty()) std::abort();  // a failure says why
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().filename().string().rfind(".felk-", 0) == 0) std::abort();
  }
  felk::tool::RunTool({"export", "FUZZ"}, out, err);
  return 0;
}
