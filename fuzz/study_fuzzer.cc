// A whole study from any bytes: title, data and results files cut from the input at the lines
// "@INP@" and "@OUT@", then felktool show and export (CSV and JSON) and one of felkout's
// screens: the display of individual records, the correlation plot, one of the routine
// printouts or the list of computations, chosen by the input's size modulo 7. One run of felkout
// per input keeps the harness quick. With (size / 7) odd the files are those of the simplified
// system instead.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "felktool/tool_main.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/scratch_folder.h"
#include "output/output_program.h"
#include "study_files/study_names.h"
#include "testing/test_console.h"

namespace {

using felk::fuzz::WriteFile;

// The keys of each screen, after the file name; blanks page on and confirm the pauses.
constexpr const char* kScreenKeys[7] = {
    "2y1\r60\r",  // display of individual data, records 1 to 60
    "3y1\r60\r",  // correlation plot and error scattergrams
    "1y2y",       // routine printout for the selection of models
    "1y3y",       // for batch or group computed records
    "1y5y1\r60\r",  // for individual computed records
    "1y6y",       // for results of statistical moments
    "4y",         // list of computations
};

std::string Keys(std::size_t size) {
  return "FUZZ\ry" + std::string(kScreenKeys[size % 7]) + std::string(120, ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static felk::fuzz::ScratchFolder folder;
  folder.Clear();
  const felk::fuzz::StudyInput input = felk::fuzz::SplitStudyInput(data, size);
  const bool simplified = (size / 7) % 2 == 1;
  const std::string base = simplified ? "SIMPLE" : "FUZZ";
  WriteFile(base + ".TIT", input.Title);
  WriteFile(base + ".INP", input.Records);
  WriteFile(base + ".OUT", input.Results);
  felk::WriteSimplifiedFlag(simplified ? 1 : 0);

  std::ostringstream out, err;
  felk::tool::RunTool({"show", base}, out, err);
  felk::tool::RunTool({"export", base, "--format", "csv"}, out, err);
  felk::tool::RunTool({"export", base, "--format", "json"}, out, err);
  felk::RunScripted(felk::RunOutput, "felkout", Keys(size));
  return 0;
}
