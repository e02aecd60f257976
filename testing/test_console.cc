/*
 * Runs a program function against an in-memory console and gathers its traces in a ScriptRun.
 * RunScripted gives the backend callbacks that take keys from a string and append log text,
 * printer lines and sounds to the result. The ScriptRun readers work afterwards on the stored grid
 * and log, without a live platform.
 */
#include "testing/test_console.h"

#include "platform/cp437.h"
#include "platform/printer_sinks.h"
#include "platform/screen_log.h"
#include "platform/script_backend.h"

namespace felk {

std::string ScriptRun::FinalRow(int row) const {
  if (row < 1 || row > kScreenRows) return {};
  std::string line;
  for (const Cell& cell : final_screen[row - 1]) AppendUtf8(Cp437ToUnicode(cell.ch), line);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string ScriptRun::LastSnapshot() const {
  auto header = screen_log.rfind("=== ");
  // A header counts only at the start of a line, so "=== " within a line is passed over; the test
  // for 0 keeps header - 1 from wrapping.
  while (header != std::string::npos && header != 0 && screen_log[header - 1] != '\n')
    header = screen_log.rfind("=== ", header - 1);
  if (header == std::string::npos) return {};
  auto body = screen_log.find('\n', header);
  if (body == std::string::npos) return {};
  std::string rest = screen_log.substr(body + 1);
  // Keep the 25 rows; sound lines after them are not part of the snapshot.
  std::string snapshot;
  std::size_t pos = 0;
  for (int row = 0; row < kScreenRows && pos < rest.size(); ++row) {
    auto end = rest.find('\n', pos);
    // For a last line without a newline, end becomes its last character: with "ab" and pos 0, end
    // is 1, both characters are copied and pos 2 ends the loop.
    if (end == std::string::npos) end = rest.size() - 1;
    snapshot += rest.substr(pos, end - pos + 1);
    pos = end + 1;
  }
  return snapshot;
}

ScriptRun RunScripted(const std::function<int(Platform&)>& run, const std::string& program_name,
                      const std::string& keys, const ScriptOptions& options) {
  ScriptRun result;
  std::size_t position = 0;
  ScriptSetup setup;
  setup.program = program_name;
  setup.next_byte = [&keys, &position]() -> int {
    if (position >= keys.size()) return -1;
    // The cast keeps byte 0xFF at 255, distinct from the -1 that marks the end of the keys.
    return static_cast<unsigned char>(keys[position++]);
  };
  setup.log_sink = [&result](const std::string& text) { result.screen_log += text; };
  setup.plot_dir = options.plot_dir;
  setup.printer = MakeCallbackPrinter([&result, &options](const std::string& line) {
    if (options.printer_fails) return Status::Error("printer not ready");
    result.printer += line;
    return Status::Ok();
  });
  setup.clock = options.clock;
  setup.find_program = [&options](const std::string& name) {
    return options.missing_programs.count(name) ? std::string() : "/felk/bin/" + name;
  };
  setup.on_sound = [&result](const std::string& sound) { result.sounds.push_back(sound); };
  setup.on_wait = options.on_wait;
  {
    Platform platform(std::make_unique<ScriptBackend>(std::move(setup)), program_name);
    try {
      result.status = run(platform);
      result.started_program = platform.PendingProgram();
    } catch (const InputEnded&) {
      // When the keys run out inside run, started_program stays empty, but the screen is still
      // captured below.
      result.status = 3;
    }
    result.final_screen = platform.Grid();
    platform.Finish();
  }
  result.unread_keys = keys.substr(position);
  return result;
}

}  // namespace felk
