/*
 * Turns a program's file name into the path of an executable beside the running one, and replaces
 * the process by it. Map the name first, look it up with FindProgramBesideSelf, and pass only a
 * non-empty result to ExecProgram.
 */
#include "platform/program_start.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

extern char** environ;

namespace felk {

std::string MappedProgramName(std::string_view program_file) {
  std::string_view name = program_file;
  auto drive = name.find_last_of(":\\/");
  if (drive != std::string_view::npos) name.remove_prefix(drive + 1);
  // Only the last extension goes: "a.b.exe" becomes "a.b", which the loop then refuses for its
  // dot.
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  std::string mapped;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '_' && c != '-') return {};
    mapped += static_cast<char>(std::tolower(u));
  }
  if (!mapped.empty() && mapped[0] == '-') return {};
  return mapped;
}

std::string ExecutableDirectory() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<std::size_t>(n));
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FindProgramBesideSelf(const std::string& mapped_name) {
  if (mapped_name.empty()) return {};
  std::string path = ExecutableDirectory() + "/" + mapped_name;
  struct stat st;
  // A directory can pass the X_OK test too, hence the check for a regular file. stat follows
  // symbolic links, so a link to an executable is accepted.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
    return {};
  return path;
}

Status ExecProgram(const std::string& path) {
  // An ignored SIGPIPE (set while a printer command ran) would outlive the exec.
  ::signal(SIGPIPE, SIG_DFL);
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  ::execve(path.c_str(), argv, environ);
  return Status::Error("cannot start " + path + ": " + std::strerror(errno));
}

}  // namespace felk
