// felktool import on any CSV text, with the route and the SDTM options chosen by the input's
// first byte; a study it writes must then show. Nothing is kept from one input to the next.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "felktool/tool_main.h"
#include "fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static felk::fuzz::ScratchFolder folder;
  if (size == 0) return 0;
  folder.Clear();
  const char* const routes[] = {"iv", "infusion", "oral"};
  const std::uint8_t choice = data[0];
  std::ofstream("in.csv", std::ios::binary)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  std::vector<std::string> args = {"import", "in.csv", "--name", "FUZZ", "--route",
                                   routes[choice % 3]};
  if (choice & 4) args.insert(args.end(), {"--dose", "100"});
  if (choice & 8) args.insert(args.end(), {"--group-column", "ARM"});
  std::ostringstream out, err;
  const int status = felk::tool::RunTool(args, out, err);
  if (status != felk::tool::kExitOk) {
    if (err.str().empty()) std::abort();  // a refusal always says why
    return 0;
  }
  std::ostringstream shown;
  if (felk::tool::RunTool({"show", "FUZZ"}, shown, err) != felk::tool::kExitOk) std::abort();
  return 0;
}
