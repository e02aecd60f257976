// The real `felk` program with piped standard input, and the MODEL.DAT built beside it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "launcher/model_dat.h"
#include "launcher/model_viewer.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace felk {
namespace {

namespace fs = std::filesystem;

// RunFelk uses this path after its cd, so a relative FELK_BIN_DIR is resolved from the run folder
// there, but from the test's own folder when ModelFileTest opens MODEL.DAT.
std::string BinDir() {
  const char* dir = std::getenv("FELK_BIN_DIR");
  return dir ? dir : ".";
}

struct Result {
  int status;
  std::string output;
};

// Runs felk in the folder `dir` with `keys` (printf notation) on its standard input.
Result RunFelk(const std::string& dir, const std::string& keys, const std::string& env = "") {
  fs::create_directories(dir);
  // The order of the redirections matters: standard error goes to the pipe first and standard
  // output is dropped afterwards, so `output` holds error text alone. The pipeline's status is
  // that of its last command, felk. `keys` stands inside single quotes as a printf format, so it
  // must hold no single quote, and a percent sign would start a conversion.
  std::string command = "cd " + dir + " && printf '" + keys + "' | " + env + " " + BinDir() +
                        "/felk 2>&1 >/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  int status = ::pclose(pipe);
  // -1 marks a shell that did not exit normally; no exit status has that value.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(FelkProgramTest, ExitWritesTheFlag) {
  fs::remove_all("exit_run");
  // The doubled backslash leaves \r for printf to turn into Enter. The blank passes the title
  // screen, 8 picks Exit, and y with Enter confirms it.
  Result r = RunFelk("exit_run", " 8y\\r");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
  std::string flag;
  ASSERT_TRUE(ReadWholeFile("exit_run/SIMPLE", flag));
  EXPECT_EQ(flag, "0\r\n");
  fs::remove_all("exit_run");
}

TEST(FelkProgramTest, ShowsAModelPageFromItsModelFileAndEndsWithTheInput) {
  fs::remove_all("model_run");
  // After option 7 is confirmed, A opens the first model's page and n returns to the main menu,
  // where the input runs out; hence status 3.
  Result r = RunFelk("model_run", " 7y\\rAn", "FELK_SCREEN_LOG=screens.txt");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.output, "felk: input ended\n");
  std::string log;
  ASSERT_TRUE(ReadWholeFile("model_run/screens.txt", log));
  EXPECT_NE(log.find("=== felk 1 text\n"), std::string::npos);
  EXPECT_NE(log.find(kModelList[0].name), std::string::npos);
  EXPECT_NE(log.find(Cp437ToUtf8(std::string(80, static_cast<char>(196)))), std::string::npos);
  // The last snapshot is the main menu again.
  EXPECT_NE(log.rfind("MAIN  MENU"), std::string::npos);
  // The last menu comes after the last model name in the log, which proves the return from the
  // viewer.
  EXPECT_GT(log.rfind("MAIN  MENU"), log.rfind(kModelList[0].name));
  EXPECT_FALSE(fs::exists("model_run/MODEL.DAT"));
  fs::remove_all("model_run");
}

TEST(ModelFileTest, TwelvePagesHeadedByTheirModelsNames) {
  RecordFile file;
  ASSERT_TRUE(file.OpenReadOnly(BinDir() + "/MODEL.DAT", kModelRecordLength));
  EXPECT_EQ(file.SizeInBytes(), kModelPageCount * kModelRecordLength);
  std::vector<std::uint8_t> record(kModelRecordLength);
  for (int k = 1; k <= kModelPageCount; ++k) {
    ASSERT_TRUE(file.Read(k, record.data()));
    // The count is stored low byte first.
    int count = record[0] | (record[1] << 8);
    EXPECT_GE(count, 2) << k;
    EXPECT_LE(count, kModelPageLines) << k;
    auto lines = DecodeModelPage(record.data());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(kModelList[k - 1].name), std::string::npos) << lines[0];
    // Unused lines are sampled at their first column: with a count of 5 the first byte looked at
    // is 2 + 80 * 5 = 402.
    for (int i = count; i < kModelPageLines; ++i)
      EXPECT_EQ(record[2 + 80 * i], ' ') << "page " << k << " line " << i + 1;
  }
}

}  // namespace
}  // namespace felk
