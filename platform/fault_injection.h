// A seam through which tests make the package's own file operations fail, as SQLite's test
// harness does: the Nth write, fsync or rename done by platform/files fails with a chosen
// error, or the process is killed at that point. Every "nothing lost" path is tested through it.
//
// In a real run the plan comes from the environment, read once:
//   FELK_FAULT=OP:N:WHAT   OP write, fsync or rename; N counted from 1 over the run;
//                          WHAT ENOSPC, EIO or exit (SIGKILL at that point)
// The plan holds for the program started with it, not for the programs it starts.
#pragma once

namespace felk {

enum class FaultOp { kWrite = 0, kFsync = 1, kRename = 2 };

struct FaultPlan {
  FaultOp op = FaultOp::kWrite;
  long nth = 0;   // 0: nothing fails, the operations are only counted
  int error = 0;  // errno of the failure; 0 kills the process
};

// Tests: replaces the plan (and the FELK_FAULT one) and sets every count to 0.
void SetFaultPlan(const FaultPlan& plan);
// Operations of each kind done since the plan was set.
long FaultCount(FaultOp op);
// The planned failure has happened.
bool FaultFired();

// Called by platform/files before each operation: true (with errno set) when this one must
// fail. Does not return when the plan kills the process here.
bool InjectFault(FaultOp op);

// For tests: `plan` for the object's lifetime, then nothing fails again.
class FaultSeam {
 public:
  explicit FaultSeam(const FaultPlan& plan) { SetFaultPlan(plan); }
  ~FaultSeam() { SetFaultPlan({}); }
  FaultSeam(const FaultSeam&) = delete;
  FaultSeam& operator=(const FaultSeam&) = delete;
};

// "write:3:ENOSPC" and the like; false when the text is not a plan.
bool ParseFaultPlan(const char* text, FaultPlan& plan);

}  // namespace felk
