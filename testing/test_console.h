// The in-process twin of the script console, for tests: runs a program's Run function with a
// string of keys (same key rules as standard input in the script console: "\r" or "\n" is
// Enter, "\x1b[A" up, ...), and records what a person would have seen and heard.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace felk {

struct ScriptOptions {
  std::string clock = "2026-12-22 10:30:00";  // as FELK_CLOCK
  std::set<std::string> missing_programs;      // mapped names ("felkin") that do not exist
  std::string plot_dir;  // empty: no PNG files are written (graphics headers then name "-")
  bool printer_fails = false;  // every printer line fails, as a printer that is off would
  // Called before each wait for a key or a line, with the screens as a person sees them then.
  std::function<void(const Platform&)> on_wait;
};

struct ScriptRun {
  int status = 0;               // Run's return value, or 3 when the keys ran out
  std::string screen_log;       // snapshots exactly as FELK_SCREEN_LOG writes them
  std::string printer;          // printer output, UTF-8, each line ended by "\n"
  std::vector<std::string> sounds;  // "beep" or "tone <Hz> <ticks>", in order
  std::string started_program;  // mapped name of the program asked for ("felkin"), or ""
  TextGrid final_screen{};      // the text screen when Run returned
  std::string unread_keys;      // keys the program did not take
  // Row `row` (1-25) of the final screen as UTF-8 with trailing blanks removed.
  std::string FinalRow(int row) const;
  // The last snapshot in the log (header line excluded), 25 lines.
  std::string LastSnapshot() const;
};

ScriptRun RunScripted(const std::function<int(Platform&)>& run, const std::string& program_name,
                      const std::string& keys, const ScriptOptions& options = {});

}  // namespace felk
