// An example study of examples/ written into a scratch folder of its own and computed by
// felktool compute as felkauto and felkbat compute it, for the tests of what felktool makes of
// a computed study.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devtools/example_study.h"
#include "felktool/tool_main.h"
#include "testing/scratch_dir.h"

namespace felk::tool {

inline std::string Text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ComputedExample : public ::testing::Test {
 protected:
  // `batch` is felktool compute's MODEL/WEIGHT for every group.
  ComputedExample(std::string base, std::string batch, const std::string& folder)
      : base_(std::move(base)), batch_(std::move(batch)), dir_(folder) {}

  void SetUp() override {
    // CTest names the checkout; a test program started by hand must be told it.
    const char* source = std::getenv("FELK_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "FELK_SOURCE_DIR must name the checkout";
    const std::filesystem::path examples = std::filesystem::path(source) / "examples";
    ExampleStudy study;
    ASSERT_TRUE(ParseExampleStudy(Text(examples / (base_ + ".TIT.txt")),
                                  Text(examples / (base_ + ".data.txt")), base_, study));
    ASSERT_TRUE(WriteExampleStudy(".", base_, study));
    ASSERT_EQ(Run({"compute", base_, "--auto", "--batch", batch_}), 0) << err_.str();
  }

  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunTool(args, out_, err_);
  }

  const std::string base_;
  const std::string batch_;
  ScratchDir dir_;
  std::ostringstream out_, err_;
};

}  // namespace felk::tool
