// The terminal console: ncurses (wide-character build) showing the platform's screen model.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace felk {

// Nothing, with `error` set, when the terminal cannot be used (unknown terminal type).
std::unique_ptr<Backend> MakeTerminalBackend(const std::string& program, std::string* error);

}  // namespace felk
