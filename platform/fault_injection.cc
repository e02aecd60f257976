#include "platform/fault_injection.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace felk {
namespace {

struct FaultState {
  bool loaded = false;
  FaultPlan plan;
  std::array<long, 3> counts{};
  bool fired = false;
};

// The seam is process-wide by nature: the operations it counts happen deep inside the file
// helpers, below every interface a program could pass a plan through.
FaultState& State() {
  static FaultState state;
  if (!state.loaded) {
    state.loaded = true;
    const char* text = std::getenv("FELK_FAULT");
    if (text != nullptr && !ParseFaultPlan(text, state.plan)) state.plan = FaultPlan{};
    // The plan is this program's: a program it starts counts nothing and fails nowhere.
    ::unsetenv("FELK_FAULT");
  }
  return state;
}

}  // namespace

bool ParseFaultPlan(const char* text, FaultPlan& plan) {
  const std::string s = text;
  const auto first = s.find(':');
  const auto second = first == std::string::npos ? first : s.find(':', first + 1);
  if (second == std::string::npos) return false;
  const std::string op = s.substr(0, first);
  const std::string nth = s.substr(first + 1, second - first - 1);
  const std::string what = s.substr(second + 1);
  FaultPlan parsed;
  if (op == "write") {
    parsed.op = FaultOp::kWrite;
  } else if (op == "fsync") {
    parsed.op = FaultOp::kFsync;
  } else if (op == "rename") {
    parsed.op = FaultOp::kRename;
  } else {
    return false;
  }
  char* end = nullptr;
  parsed.nth = std::strtol(nth.c_str(), &end, 10);
  if (nth.empty() || *end != '\0' || parsed.nth < 1) return false;
  if (what == "ENOSPC") {
    parsed.error = ENOSPC;
  } else if (what == "EIO") {
    parsed.error = EIO;
  } else if (what == "exit") {
    parsed.error = 0;
  } else {
    return false;
  }
  plan = parsed;
  return true;
}

void SetFaultPlan(const FaultPlan& plan) {
  FaultState& state = State();
  state.plan = plan;
  state.counts = {};
  state.fired = false;
}

long FaultCount(FaultOp op) { return State().counts[static_cast<std::size_t>(op)]; }

bool FaultFired() { return State().fired; }

bool InjectFault(FaultOp op) {
  FaultState& state = State();
  const long n = ++state.counts[static_cast<std::size_t>(op)];
  if (state.plan.nth == 0 || state.plan.op != op || n != state.plan.nth) return false;
  state.fired = true;
  if (state.plan.error == 0) {
    // As a kill would: no destructor, no buffered output, no cleanup of any kind.
    ::kill(::getpid(), SIGKILL);
    ::_exit(137);
  }
  errno = state.plan.error;
  return true;
}

}  // namespace felk
