// The script console: keys from a byte stream, nothing drawn, the screen logged (see
// screen_log.h), sounds logged, printer lines sent to the printer given.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/key_decoder.h"
#include "platform/screen_log.h"

namespace felk {

struct ScriptSetup {
  std::string program;
  std::function<int()> next_byte;                     // 0-255, -1 at the end of input
  std::function<void(const std::string&)> log_sink;   // screen log text; empty: no log
  std::string plot_dir;                               // empty: no PNG files
  std::unique_ptr<Printer> printer;
  std::string clock;                                  // as FELK_CLOCK
  std::function<std::string(const std::string&)> find_program;  // path or "" when missing
  std::function<void(const std::string&)> on_sound;   // "beep" / "tone <Hz> <ticks>"
  std::function<void(const Platform&)> on_wait;       // before each wait for a key or a line
};

class ScriptBackend : public Backend {
 public:
  explicit ScriptBackend(ScriptSetup setup);
  void BeforeWait(const Platform& screen) override;
  std::optional<Key> ReadKey() override;
  void Sound(int hz, int ticks, bool is_beep) override;
  std::unique_ptr<Printer> MakePrinter() override;
  std::string FixedClock() const override { return setup_.clock; }
  std::string FindProgram(const std::string& mapped_name) const override;
  void Finish(const Platform& screen) override;
  bool AwaitsLineFeed() const override { return keys_.AwaitsLineFeed(); }
  void SkipLineFeed() { keys_.SkipLineFeed(); }

 private:
  ScriptSetup setup_;
  KeyDecoder keys_;
  ScreenLog log_;
};

// The script console of a real run: keys from standard input (read one byte at a time, so
// every key not taken is left to the next program), FELK_SCREEN_LOG, FELK_PLOT_DIR,
// FELK_PRINTER and FELK_CLOCK from the environment.
std::unique_ptr<Backend> MakeStdinScriptBackend(const std::string& program);

// Set by a program for the one it starts when its last key was a "\r" (see AwaitsLineFeed).
inline constexpr const char* kLineFeedPendingVariable = "FELK_PENDING_LF";

// A console with neither keyboard nor screen, for computations run from the command line: the
// screen is kept but shown nowhere, a wait for a key is the end of input, the printer refuses
// every line, and no program can be started.
std::unique_ptr<Backend> MakeSilentBackend(const std::string& program);

}  // namespace felk
