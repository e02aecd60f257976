// The script console as programs and tests see it: snapshots, sounds, end of input, plots,
// program starts, and standard input read one byte at a time.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "testing/test_console.h"
#include "testing/scratch_dir.h"

namespace felk {
namespace {

namespace fs = std::filesystem;

// The search resumes one character after the start of a match, so overlapping matches count too:
// "aa" is found twice in "aaa".
int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// The three keys answer the three waits, yet the log also has three snapshots for another reason:
// the second wait adds none, and the end of the program adds one even though the screen is
// unchanged since the third wait.
TEST(ScriptConsoleTest, SnapshotsOnlyWhenTheScreenChanged) {
  ScriptRun run = RunScripted(
      [](Platform& p) {
        p.Cls();
        // The three trailing spaces are missing from the expected row, which shows that the log
        // trims blanks at the end of a row.
        p.PrintAt(1, 1, Cp437(201) + Cp437(205, 2) + Cp437(187) + "   ");
        p.WaitKey();
        p.WaitKey();  // nothing changed: no snapshot
        p.PrintAt(3, 5, "x");
        p.Beep();
        p.WaitKey();
        p.Tone(400, 5);
        return 7;
      },
      "felk", "abc");
  EXPECT_EQ(run.status, 7);
  // These are rows 2 to 25: an empty row, the row with the x in column 5, and 22 empty rows, 24 in
  // all. With the frame row on top they make the full 25.
  std::string rows = "\n" "    x\n" + std::string(22, '\n');
  std::string expected = "=== felk 1 text\n" "╔══╗\n" + std::string(24, '\n') +
                         "! beep\n"
                         "=== felk 2 text\n" "╔══╗\n" + rows +
                         "! tone 400 5\n"
                         "=== felk 3 text\n" "╔══╗\n" + rows;
  EXPECT_EQ(run.screen_log, expected);
  EXPECT_EQ(run.sounds, (std::vector<std::string>{"beep", "tone 400 5"}));
  EXPECT_EQ(run.LastSnapshot(), "╔══╗\n" + rows);
  EXPECT_EQ(run.unread_keys, "");
}

TEST(ScriptConsoleTest, EndOfInputIsStatusThreeAndKeysLeftAreUnread) {
  auto read_two = [](Platform& p) {
    p.WaitKey();
    p.WaitKey();
    return 0;
  };
  // One key for two waits: the second wait meets the end of input and the run ends with status 3,
  // not with the 0 the lambda would return.
  EXPECT_EQ(RunScripted(read_two, "t", "a").status, 3);
  ScriptRun run = RunScripted(read_two, "t", "a\r\nbc");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.unread_keys, "\nbc");  // the line feed of "\r\n" is only looked at later
  // The digits arrive but no Enter does, so InputLine cannot complete and the input ends inside
  // it.
  ScriptRun line = RunScripted(
      [](Platform& p) {
        p.InputLine();
        return 0;
      },
      "t", "12");
  EXPECT_EQ(line.status, 3);
  EXPECT_EQ(CountOf(line.screen_log, "=== t "), 2);  // the wait, and the end
}

TEST(ScriptConsoleTest, ProgramStartIsRecordedAndMissingProgramsReported) {
  ScriptOptions options;
  // Missing programs are listed in mapped form: "felkout" stands for "A:FELKOUT.EXE", without
  // drive and extension and in lower case.
  options.missing_programs = {"felkout"};
  ScriptRun run = RunScripted(
      [](Platform& p) {
        Status missing = p.StartProgram("A:FELKOUT.EXE");
        EXPECT_FALSE(missing);
        EXPECT_NE(missing.message.find("FELKOUT"), std::string::npos);
        // A refused start must leave nothing pending, so the program can go on and start another
        // one, as it does next.
        EXPECT_EQ(p.PendingProgram(), "");
        EXPECT_TRUE(p.StartProgram("A:FELKIN.exe"));
        return 0;
      },
      "felk", "", options);
  EXPECT_EQ(run.started_program, "felkin");
}

TEST(ScriptConsoleTest, ClockFromOptions) {
  ScriptOptions options;
  options.clock = "2026-01-02 03:04:05";
  RunScripted(
      [](Platform& p) {
        EXPECT_EQ(p.DateText(), "01-02-2026");
        EXPECT_EQ(p.TimeText(), "03:04:05");
        // The seconds count from midnight: 10800 + 240 + 5 = 11045.
        EXPECT_EQ(p.Seconds(), 3 * 3600 + 4 * 60 + 5);
        return 0;
      },
      "t", "", options);
  // Anything else is the real clock.
  ClockReading now = ReadClock("not a time");
  // The result depends on the machine's clock, so only a lower bound can be tested.
  EXPECT_GE(now.year, 2024);
}

// Zones are 14 columns wide: A is printed in column 1, B in column 15 and C in column 29.
TEST(ScriptConsoleTest, PrinterColumnsAndZones) {
  ScriptRun run = RunScripted(
      [](Platform& p) {
        Printer& lp = p.Lp();
        lp.Print("A");
        lp.NextZone();
        lp.Print("B");
        lp.NextZone();
        lp.Print("C");
        lp.EndLine();
        lp.Tab(5);
        lp.Print("x");
        // After the x the position is column 6, so column 3 can only be reached on a new line,
        // behind two spaces.
        lp.Tab(3);  // past: next line
        lp.Print("y" + Cp437(196));
        lp.EndLine();
        // Column 71 starts the last zone of an 80-column line (5 * 14 + 1). The NextZone after the
        // z therefore ends the line, and the w starts a new one.
        lp.Tab(71);
        lp.Print("z");
        lp.NextZone();  // no zone left on the line
        lp.PrintLine("w");
        lp.PrintLine();
        EXPECT_TRUE(lp.Health());
        lp.Print("not ended");  // sent when the program ends
        return 0;
      },
      "t", "");
  EXPECT_EQ(run.printer, "A             B             C\n"
                         "    x\n"
                         "  y─\n" +
                         std::string(70, ' ') + "z\n" "w\n" "\n" "not ended\n");
}

TEST(ScriptConsoleTest, PrinterFailureOnDemand) {
  ScriptOptions options;
  options.printer_fails = true;
  ScriptRun run = RunScripted(
      [](Platform& p) {
        // PrintLine reports nothing itself; the failure is kept by the printer and read through
        // Health.
        p.Lp().PrintLine("lost");
        EXPECT_FALSE(p.Lp().Health());
        EXPECT_EQ(p.Lp().Health().message, "printer not ready");
        return 0;
      },
      "t", "", options);
  EXPECT_EQ(run.printer, "");
}

// Width and height from the PNG file's IHDR chunk, read with libpng.
std::pair<int, int> PngSize(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  // A missing file gives 0 x 0, so the caller's size comparison fails with a readable message.
  if (!f) return {0, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::pair<int, int> size{0, 0};
  // libpng reports an error by jumping back to this point, where setjmp then returns nonzero. The
  // block is skipped, `size` stays 0 x 0, and the cleanup below runs on both paths.
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_read_info(png, info);
    size = {static_cast<int>(png_get_image_width(png, info)),
            static_cast<int>(png_get_image_height(png, info))};
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return size;
}

TEST(ScriptConsoleTest, GraphicsWaitSavesAPlot) {
  const ScratchDir scratch;
  const fs::path dir = fs::current_path() / "plots";
  ScriptOptions options;
  options.plot_dir = dir.string();
  ScriptRun run = RunScripted(
      [](Platform& p) {
        p.Screen(2);
        p.Line(0, 0, 639, 199);
        p.WaitKey();
        p.WaitKey();  // unchanged: no second file
        // This pixel lies off the diagonal, which crosses row 100 near column 321, so the picture
        // really changes and a second file is due.
        p.PSet(5, 100);
        p.WaitKey();
        return 0;
      },
      "felkout", "abc", options);
  std::string first = (dir / "felkout-001.png").string();
  std::string second = (dir / "felkout-002.png").string();
  EXPECT_NE(run.screen_log.find("=== felkout 1 graphics " + first + "\n"), std::string::npos);
  EXPECT_NE(run.screen_log.find("=== felkout 2 graphics " + second + "\n"), std::string::npos);
  // The 200 pixel rows of the screen become 400 in the file, so each row is two pixels tall.
  EXPECT_EQ(PngSize(first), std::make_pair(640, 400));
  EXPECT_TRUE(fs::exists(second));
  // Neither the repeated wait nor the end of the program may save an unchanged picture again.
  EXPECT_FALSE(fs::exists(dir / "felkout-003.png"));
}

// ---- the real script console, through a small program started with piped standard input --

std::string BinDir() {
  const char* dir = std::getenv("FELK_BIN_DIR");
  return dir ? dir : ".";
}

// What a shell command left behind: its exit status, or -1 when it did not exit normally, and its
// output.
struct Result {
  int status;
  std::string out;
};

// popen passes on standard output only, so callers add 2>&1 to see error messages too. The pipe is
// read to its end before pclose collects the status.
Result Shell(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(ScriptConsoleTest, RealConsoleLeavesUnreadKeysToTheNextProgram) {
  // The probe takes two keys and starts platform_rest, which prints all it finds on its
  // standard input.
  std::string probe = BinDir() + "/platform_probe";
  // The shell's printf turns \033 into an Escape byte, and Escape [ A is the up arrow, printed as
  // X72. The decoder must stop right after the A, or the next program would lose the r of "rest".
  Result r = Shell("printf 'a\\033[Arest of keys' | FELK_SCREEN_LOG=probe.log " + probe +
                   " 2>&1");
  // platform_rest exits with 2 when it is given arguments, so 0 also shows that it was started
  // without them.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "probe: a X72\nrest: rest of keys\n");
  std::ifstream log("probe.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("=== platform_probe 1 text\nprobe waits\n"), std::string::npos);
  // The log is opened for appending, so a file left here would grow with the next run.
  fs::remove("probe.log");

  // The probe prints only after both keys, so with a single key the message about ended input is
  // the whole output.
  Result ended = Shell("printf 'a' | " + probe + " 2>&1");
  EXPECT_EQ(ended.status, 3);
  EXPECT_EQ(ended.out, "felk: input ended\n");
}

}  // namespace
}  // namespace felk
