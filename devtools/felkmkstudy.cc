// felkmkstudy NAME.TIT.txt NAME.data.txt OUTDIR: turns a readable example study into the
// study files OUTDIR/NAME.TIT and OUTDIR/NAME.INP, written by the package's own code.
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "devtools/example_study.h"

namespace {

std::string BaseOf(std::string path) {
  const auto slash = path.rfind('/');
  if (slash != std::string::npos) path.erase(0, slash + 1);
  const auto dot = path.find('.');
  return dot == std::string::npos ? path : path.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: felkmkstudy NAME.TIT.txt NAME.data.txt OUTDIR\n");
    return 2;
  }
  const std::string base = BaseOf(argv[1]);
  std::string title_text, data_text;
  felk::Status status = felk::ReadWholeFile(argv[1], title_text);
  if (status) status = felk::ReadWholeFile(argv[2], data_text);
  felk::ExampleStudy study;
  if (status) status = felk::ParseExampleStudy(title_text, data_text, base, study);
  if (status) status = felk::WriteExampleStudy(argv[3], base, study);
  if (!status) {
    std::fprintf(stderr, "felkmkstudy: %s\n", status.message.c_str());
    return 1;
  }
  return 0;
}
