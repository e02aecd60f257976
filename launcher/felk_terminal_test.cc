// A smoke test of the terminal console: the real `felk` in a tmux window of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/files.h"

namespace felk {
namespace {

// Returns the command's standard output. A caller that passes `status` gets the exit status, or -1
// when the shell did not exit normally.
std::string Shell(const std::string& command, int* status = nullptr) {
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  int rc = ::pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// The socket name carries the process id, so the session has a tmux server of its own and the
// destructor's kill-server leaves other servers alone. The empty configuration file keeps a user's
// tmux settings out of the test.
class TmuxSession {
 public:
  TmuxSession(const std::string& dir, int width, int height)
      : tmux_("tmux -L felk-test-" + std::to_string(::getpid()) + " -f /dev/null ") {
    const char* bin = std::getenv("FELK_BIN_DIR");
    // The single quotes keep $? from the outer shell, so the window's own shell fills in felk's
    // exit status. The sleep holds the window open long enough for that last line to be captured.
    // `dir` must hold no blank or quote.
    Shell(tmux_ + "new-session -d -s felk -x " + std::to_string(width) + " -y " +
          std::to_string(height) + " 'cd " + dir + " && LANG=C.UTF-8 " + (bin ? bin : ".") +
          "/felk; echo felk ended $?; sleep 5'");
  }
  ~TmuxSession() { Shell(tmux_ + "kill-server 2>/dev/null"); }
  std::string Screen() { return Shell(tmux_ + "capture-pane -p -t felk"); }
  void Keys(const std::string& keys) { Shell(tmux_ + "send-keys -t felk " + keys); }
  void Resize(int width, int height) {
    Shell(tmux_ + "resize-window -t felk -x " + std::to_string(width) + " -y " +
          std::to_string(height));
  }
  // Waits up to five seconds for `text` to show.
  bool WaitFor(const std::string& text) {
    // 100 tries with pauses of 50 ms make the five seconds; the screen is read before the first
    // pause, so text already there costs no wait.
    for (int i = 0; i < 100; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string tmux_;
};

TEST(FelkTerminalTest, TitleMenuAndExitInATerminal) {
  int status = 0;
  Shell("command -v tmux >/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "tmux is not installed";
  std::filesystem::remove_all("tmux_run");
  std::filesystem::create_directories("tmux_run");
  // 60 x 20 is too small on purpose: the size message must show first, and the resize to 90 x 28
  // must then bring up the title.
  TmuxSession tmux(std::filesystem::absolute("tmux_run").string(), 60, 20);
  ASSERT_TRUE(tmux.WaitFor("FELK needs at least")) << tmux.Screen();
  tmux.Resize(90, 28);
  ASSERT_TRUE(tmux.WaitFor("FELK   COMPARTMENT   WORKBENCH")) << tmux.Screen();
  EXPECT_TRUE(tmux.WaitFor("╔════")) << tmux.Screen();
  tmux.Keys("Up");  // an extended key passes the title screen
  ASSERT_TRUE(tmux.WaitFor("MAIN  MENU")) << tmux.Screen();
  // tmux takes these as three separate keys, with Enter as a key name.
  tmux.Keys("8 y Enter");
  // The 0 is felk's exit status, printed once it has ended, so the flag file is read only after
  // that.
  ASSERT_TRUE(tmux.WaitFor("felk ended 0")) << tmux.Screen();
  std::string flag;
  ASSERT_TRUE(ReadWholeFile("tmux_run/SIMPLE", flag));
  EXPECT_EQ(flag, "0\r\n");
  std::filesystem::remove_all("tmux_run");
}

}  // namespace
}  // namespace felk
