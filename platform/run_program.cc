/*
 * Runs one program on the terminal or on scripted input, then replaces the process by the program
 * it asked for next, if any. The Platform owns the backend and lives only in the inner block, so
 * what the next program needs is copied out before it is destroyed. Without a next program the
 * result is the program's own status; 1 reports a failure and 3 that input ended.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/program_start.h"
#include "platform/script_backend.h"
#include "platform/terminal_backend.h"

namespace felk {
namespace {

bool UseTerminal() {
  const char* console = std::getenv("FELK_CONSOLE");
  if (console != nullptr && std::strcmp(console, "script") == 0) return false;
  return ::isatty(0) && ::isatty(1);
}

}  // namespace

int RunProgram(const char* program_name, int (*run)(Platform&)) {
  std::unique_ptr<Backend> backend;
  if (UseTerminal()) {
    std::string error;
    backend = MakeTerminalBackend(program_name, &error);
    if (!backend) {
      std::fprintf(stderr, "felk: %s\n", error.c_str());
      return 1;
    }
  } else {
    backend = MakeStdinScriptBackend(program_name);
  }
  int status = 0;
  std::string next_path;
  std::string next_name;
  {
    Platform platform(std::move(backend), program_name);
    try {
      status = run(platform);
    } catch (const InputEnded&) {
      // Both handlers return from inside the block, so a next program that was already requested
      // is not started.
      platform.Finish();
      std::fputs("felk: input ended\n", stderr);
      return 3;
    } catch (const std::exception& e) {
      // Restore the terminal before the message, so that it can be read.
      platform.Finish();
      std::fprintf(stderr, "felk: %s: %s\n", program_name, e.what());
      return 1;
    }
    platform.Finish();
    next_name = platform.PendingProgram();
    // The environment survives the exec, so this tells the next program about the line feed still
    // due.
    if (platform.backend().AwaitsLineFeed()) ::setenv(kLineFeedPendingVariable, "1", 1);
    if (!next_name.empty()) next_path = FindProgramBesideSelf(next_name);
  }  // the platform and its printer are closed before the next program starts
  if (next_name.empty()) return status;
  if (next_path.empty()) {
    std::fprintf(stderr, "felk: program %s not found\n", next_name.c_str());
    return 1;
  }
  // exec discards stdio buffers, so unwritten output would be lost without this flush.
  std::fflush(nullptr);
  Status s = ExecProgram(next_path);
  std::fprintf(stderr, "felk: %s\n", s.message.c_str());
  return 1;
}

}  // namespace felk
