/*
 * Runs one program at a time as a child process fed with scripted keys, and gives tests the means
 * to prepare its folder and inspect what it leaves there. RunProgram puts the keys in a file used
 * as standard input, points the screen and printer logs into the study folder through FELK_
 * variables, waits for the child and returns how it ended. ScreenLog, Printer and LastSnapshot
 * then read those logs, while StudyFiles and DescribeDifference compare whole folders.
 * FELK_SOURCE_DIR and FELK_BIN_DIR locate key files and programs, with the current directory as
 * the fallback.
 */
#include "tests/e2e_support.h"

#include <grp.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "testing/scratch_dir.h"

extern char** environ;

namespace felk::e2e {
namespace {

namespace fs = std::filesystem;

// Generous: a whole chained session takes well under a second plainly, a few under the
// sanitizers on a small machine. Only a program that spins reaches it.
constexpr auto kRunTimeout = std::chrono::seconds(120);

// A variable that is set but empty counts as set, so the fallback is not used for it.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

std::string ProgramRun::Describe() const {
  std::ostringstream out;
  out << "exit status " << exit_status << ", signal " << signal << (timed_out ? ", timed out" : "")
      << ", stderr: \"" << stderr_text << "\"";
  return out.str();
}

std::string Keys(const std::string& name) {
  const std::string path = EnvOr("FELK_SOURCE_DIR", ".") + "/tests/keys/" + name + ".keys";
  if (!Exists(path)) throw std::runtime_error("missing key file " + path);
  return ReadFileBytes(path);
}

// Occurrences count from 1. With keys "y1y2y", marker "y" and occurrence 2, the matches are at 0
// and 2, so the result is "y1y", marker included.
std::string KeysThrough(const std::string& keys, const std::string& marker, int occurrence) {
  std::size_t at = std::string::npos;
  std::size_t from = 0;
  for (int i = 0; i < occurrence; ++i) {
    at = keys.find(marker, from);
    if (at == std::string::npos) {
      throw std::runtime_error("marker \"" + marker + "\" #" + std::to_string(occurrence) +
                               " not in the key file");
    }
    // Moving on by one character, not by the marker's length, lets overlapping matches count.
    from = at + 1;
  }
  return keys.substr(0, at + marker.size());
}

std::string Printable(const std::string& keys) {
  std::string text;
  for (char c : keys) {
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\x1b') {
      text += "\\x1b";
    } else {
      text += c;
    }
  }
  return text;
}

std::string FreshDir(const std::string& name) {
  return MakeScratchFolder(name, fs::current_path()).string();
}

ProgramRun RunProgram(const std::string& program, const std::string& dir, const std::string& keys,
                      const std::vector<std::string>& extra_env, bool unprivileged) {
  const std::string bin = EnvOr("FELK_BIN_DIR", ".") + "/" + program;
  // These two files lie beside the study folder, not in it, so they never show up in StudyFiles.
  const std::string input = dir + ".stdin";
  const std::string errors = dir + ".stderr";
  WriteBytes(input, keys);

  std::vector<std::string> env;
  // Inherited FELK_ settings are dropped so that the caller's shell cannot change how the program
  // under test behaves.
  for (char** e = environ; *e; ++e) {
    if (std::string(*e).rfind("FELK_", 0) != 0) env.push_back(*e);
  }
  for (const std::string& entry :
       {std::string("FELK_CONSOLE=script"), std::string("FELK_SCREEN_LOG=screens.txt"),
        std::string("FELK_PRINTER=printer.txt"), std::string("FELK_CLOCK=2026-12-22 10:30:00"),
        std::string("FELK_PLOT_DIR=plots")}) {
    env.push_back(entry);
  }
  for (const std::string& entry : extra_env) {
    // Removing the same name first makes an extra entry replace a default, and a later extra entry
    // replace an earlier one.
    std::erase_if(env, [&](const std::string& e) { return NameOf(e) == NameOf(entry); });
    env.push_back(entry);
  }
  // These pointers refer into the strings of env, so env must not change from here until execve.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};

  ProgramRun run;
  const pid_t pid = ::fork();
  // The child leads its own process group, so a timeout can kill its descendants too. It leaves
  // through _exit, which skips the parent's exit handlers and buffered output; 125 means the setup
  // failed, 126 that the program could not be started.
  if (pid == 0) {
    ::setpgid(0, 0);
    const int in = ::open(input.c_str(), O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The files are opened before chdir because a relative path would no longer resolve after it.
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(125);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Groups and gid must go before uid: once setuid has given up root, the other two calls would
    // be refused.
    if (unprivileged && ::getuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(125);
      }
    }
    ::execve(bin.c_str(), argv, envp.data());
    ::_exit(126);
  }
  if (pid < 0) return run;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
  // WNOHANG returns 0 while the child still runs, which leaves room for the deadline check. After
  // a kill, the blocking waitpid reaps the child and fills in status, so a timed-out run normally
  // also reports SIGKILL.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      run.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.stderr_text = ReadFileBytes(errors);
  fs::remove(input);
  fs::remove(errors);
  return run;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are flushed before a
  // program or a later read opens the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool Exists(const std::string& path) { return fs::exists(path); }

// Subfolders and the two logs are left out, and names are relative to dir, so maps from different
// folders can be compared.
std::map<std::string, std::string> StudyFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "screens.txt" && name != "printer.txt") {
      files[name] = ReadFileBytes(entry.path().string());
    }
  }
  return files;
}

std::string DescribeDifference(const std::map<std::string, std::string>& expected,
                               const std::map<std::string, std::string>& actual) {
  std::ostringstream out;
  for (const auto& [name, bytes] : expected) {
    auto it = actual.find(name);
    if (it == actual.end()) {
      out << name << ": missing (expected " << bytes.size() << " bytes)\n";
    } else if (it->second != bytes) {
      out << name << ": " << it->second.size() << " bytes differ from the expected " << bytes.size()
          << "\n";
    }
  }
  // The first loop cannot see files that exist only in actual; this one adds them. Equal maps give
  // an empty string.
  for (const auto& [name, bytes] : actual) {
    if (!expected.count(name)) out << name << ": unexpected, " << bytes.size() << " bytes\n";
  }
  return out.str();
}

bool AllFinite(const ResultsRecord& r) {
  bool ok = std::isfinite(r.Wss) && std::isfinite(r.CorrelationR) && std::isfinite(r.RSquare) &&
            std::isfinite(r.GoodnessOfFit) && std::isfinite(r.MaxAbsError) &&
            std::isfinite(r.Aic) && std::isfinite(r.ConvergentPrecision) &&
            std::isfinite(r.MaxRelErrorPct);
  // ParamCount may come from a damaged record, so it is clamped to keep the index inside the
  // arrays; -1 checks no pairs.
  for (int k = 0; k < std::clamp(r.ParamCount, 0, kResultsParamPairs); ++k) {
    ok = ok && std::isfinite(r.Params[k]) && std::isfinite(r.StdErrors[k]);
  }
  return ok;
}

std::string Upper(std::string text) {
  // Without the unsigned cast, a negative char would be undefined behaviour in toupper.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Records count from 1, so record 3 starts after two record lengths. A number below 1 or a record
// not wholly in the file gives a default ResultsRecord instead of an error.
ResultsRecord ReadResult(const std::string& path, int record_no) {
  ResultsRecord record;
  const std::string bytes = ReadFileBytes(path);
  const std::size_t at = static_cast<std::size_t>(record_no - 1) * kResultsRecordLength;
  if (record_no < 1 || bytes.size() < at + kResultsRecordLength) return record;
  DecodeResultsRecord(reinterpret_cast<const std::uint8_t*>(bytes.data() + at), record);
  return record;
}

std::string ScreenLog(const std::string& dir) { return ReadFileBytes(dir + "/screens.txt"); }
std::string Printer(const std::string& dir) { return ReadFileBytes(dir + "/printer.txt"); }

// The search includes the newline before the header, and at + 1 drops it again. A log without such
// a header line after its start is returned whole.
std::string LastSnapshot(const std::string& dir) {
  const std::string log = ScreenLog(dir);
  const std::size_t at = log.rfind("\n=== ");
  return at == std::string::npos ? log : log.substr(at + 1);
}

}  // namespace felk::e2e
