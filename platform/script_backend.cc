/*
 * Runs a console without drawing: keys are decoded from a byte source, while screen states and
 * sounds go to a log. ScriptBackend does the work, and a ScriptSetup supplies the functions it
 * calls. The two factories fill such a setup, one from standard input and the environment, the
 * other with input that has already ended. Before a wait the screen is logged, then the next key
 * is read; Finish logs the screen once more at the end.
 */
#include "platform/script_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/printer_sinks.h"
#include "platform/program_start.h"

namespace felk {

// The parameter is moved into setup_ first, so keys_ and log_ must be built from setup_, which is
// declared before them.
ScriptBackend::ScriptBackend(ScriptSetup setup)
    : setup_(std::move(setup)),
      keys_(setup_.next_byte),
      log_(setup_.program, setup_.log_sink, setup_.plot_dir) {}

void ScriptBackend::BeforeWait(const Platform& screen) {
  log_.Snapshot(screen, false);
  if (setup_.on_wait) setup_.on_wait(screen);
}

std::optional<Key> ScriptBackend::ReadKey() { return keys_.Next(); }

void ScriptBackend::Sound(int hz, int ticks, bool is_beep) {
  // The log and the hook get the same text, such as "tone 400 5"; a beep drops both numbers.
  std::string line = is_beep ? "beep" : "tone " + std::to_string(hz) + " " + std::to_string(ticks);
  log_.Sound(line);
  if (setup_.on_sound) setup_.on_sound(line);
}

std::unique_ptr<Printer> ScriptBackend::MakePrinter() {
  // The printer is given away once. A later call, or a setup without one, gets a printer that
  // accepts and discards its lines.
  if (setup_.printer) return std::move(setup_.printer);
  return MakeCallbackPrinter([](const std::string&) { return Status::Ok(); });
}

std::string ScriptBackend::FindProgram(const std::string& mapped_name) const {
  return setup_.find_program ? setup_.find_program(mapped_name) : std::string();
}

void ScriptBackend::Finish(const Platform& screen) { log_.Snapshot(screen, true); }

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

int ReadStdinByte() {
  // Once input has ended, later calls return -1 without reading again.
  static bool ended = false;
  if (ended) return -1;
  unsigned char byte = 0;
  for (;;) {
    ssize_t n = ::read(0, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    ended = true;  // end of input, or an error reading it: no more keys
    return -1;
  }
}

// Appends to the screen log with one write per piece, so programs that follow one another
// append to the same file in order.
class LogFile {
 public:
  explicit LogFile(const std::string& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {}
  ~LogFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  void Append(const std::string& text) {
    std::size_t done = 0;
    while (fd_ >= 0 && done < text.size()) {
      ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A failed write drops the rest of this piece and the program goes on; a short write
      // continues from `done`.
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<Backend> MakeStdinScriptBackend(const std::string& program) {
  ScriptSetup setup;
  setup.program = program;
  setup.next_byte = ReadStdinByte;
  std::string log_path = Env("FELK_SCREEN_LOG");
  if (!log_path.empty()) {
    // std::function needs a copyable callable, so the copies of the sink share one LogFile; the
    // last to go closes it.
    auto file = std::make_shared<LogFile>(log_path);
    setup.log_sink = [file](const std::string& text) { file->Append(text); };
  }
  setup.plot_dir = Env("FELK_PLOT_DIR");
  if (setup.plot_dir.empty()) setup.plot_dir = "plots";
  setup.printer = MakePrinterFor(Env("FELK_PRINTER"));
  setup.clock = Env("FELK_CLOCK");
  setup.find_program = FindProgramBesideSelf;
  auto backend = std::make_unique<ScriptBackend>(std::move(setup));
  // The program that started this one took a "\r": a "\n" now first is part of that Enter.
  if (Env(kLineFeedPendingVariable) == "1") backend->SkipLineFeed();
  ::unsetenv(kLineFeedPendingVariable);
  return backend;
}

std::unique_ptr<Backend> MakeSilentBackend(const std::string& program) {
  ScriptSetup setup;
  setup.program = program;
  setup.next_byte = [] { return -1; };
  setup.printer = MakeCallbackPrinter(
      [](const std::string&) { return Status::Error("no printer in a run without screens"); });
  setup.clock = Env("FELK_CLOCK");
  setup.find_program = [](const std::string&) { return std::string(); };
  return std::make_unique<ScriptBackend>(std::move(setup));
}

}  // namespace felk
