// Helpers for driving the real executables the way a person replays a key file:
//   FELK_CONSOLE=script ... build/bin/felk < tests/keys/NAME.keys
// Each run gets its own folder (the study's drive A:), a fixed clock, the screen log, the
// printer file and the plot folder inside it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testing/file_bytes.h"
#include "study_files/results_file.h"

namespace felk::e2e {

struct ProgramRun {
  int exit_status = -1;  // -1 when the program did not exit normally
  int signal = 0;        // the signal that ended it, if one did
  bool timed_out = false;
  std::string stderr_text;
  std::string Describe() const;  // for failure messages
};

// The key file tests/keys/NAME.keys, as bytes.
std::string Keys(const std::string& name);
// The part of `keys` up to and including the `occurrence`-th (1-based) `marker`; the whole
// marker must be found, so a changed key file makes the test fail instead of testing less.
std::string KeysThrough(const std::string& keys, const std::string& marker, int occurrence = 1);

// Keys as they would be written in C: "\r", "\x1b".
std::string Printable(const std::string& keys);

// A fresh empty scratch folder named after `name` below the test program's working directory
// (itself a scratch folder, removed at the end unless a test failed); returns its path.
std::string FreshDir(const std::string& name);

// Runs bin/`program` in `dir` with `keys` on standard input and the script console.
// `extra_env` entries ("NAME=value") are added to the environment. With `unprivileged`, a run
// started as root runs as the user nobody, for whom file permissions count.
ProgramRun RunProgram(const std::string& program, const std::string& dir, const std::string& keys,
                      const std::vector<std::string>& extra_env = {}, bool unprivileged = false);

// The user id RunProgram's unprivileged runs have when the tests run as root.
inline constexpr unsigned kNobody = 65534;

using felk::ReadFileBytes;
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// Every file of a folder, name -> bytes, but the screen log and the printer file (and the
// plots, which are in a folder of their own): the study files, backups, the flag, and any
// temporary file a program left behind.
std::map<std::string, std::string> StudyFiles(const std::string& dir);
// "name: N bytes" lines of the files that differ between two such snapshots, for messages.
std::string DescribeDifference(const std::map<std::string, std::string>& expected,
                               const std::map<std::string, std::string>& actual);

// Every statistic and the pairs 1..ParamCount (clamped to 0-6) are finite numbers.
bool AllFinite(const ResultsRecord& record);
std::string Upper(std::string text);

// Results record n of the file at `path` read through the package's own decoder.
ResultsRecord ReadResult(const std::string& path, int record_no);

// Text of the folder's screen log and printer file.
std::string ScreenLog(const std::string& dir);
std::string Printer(const std::string& dir);
// The last snapshot of the screen log (header included).
std::string LastSnapshot(const std::string& dir);

}  // namespace felk::e2e
