// What a console backend does for the platform: shows the platform's screen model (or logs
// it), delivers keys, sounds, and provides the printer, the clock and the program files.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/keys.h"
#include "platform/printer.h"

namespace felk {

class Platform;

class Backend {
 public:
  virtual ~Backend() = default;
  // The program is about to wait for a key or a typed line.
  virtual void BeforeWait(const Platform& screen) = 0;
  // The screen changed while a typed line is echoed.
  virtual void Refresh(const Platform& screen) { (void)screen; }
  // The next key; nothing at the end of input.
  virtual std::optional<Key> ReadKey() = 0;
  // A key if one is waiting, without blocking.
  virtual std::optional<Key> PollKey() { return std::nullopt; }
  // "beep" or "tone <Hz> <ticks>".
  virtual void Sound(int hz, int ticks, bool is_beep) = 0;
  virtual std::unique_ptr<Printer> MakePrinter() = 0;
  // FELK_CLOCK text ("YYYY-MM-DD HH:MM:SS") or empty for the real clock.
  virtual std::string FixedClock() const = 0;
  // Full path of the mapped program ("felkin"), or empty when it does not exist.
  virtual std::string FindProgram(const std::string& mapped_name) const = 0;
  // The keys taken so far end with a "\r" whose "\n" belongs to the same Enter.
  virtual bool AwaitsLineFeed() const { return false; }
  // The program ends: final snapshot, terminal restored. Called once.
  virtual void Finish(const Platform& screen) = 0;
};

}  // namespace felk
