#include "platform/terminal_backend.h"

namespace felk {

std::unique_ptr<Backend> MakeTerminalBackend(const std::string& program, std::string* error) {
  (void)program;
  if (error) *error = "the terminal console is not available; set FELK_CONSOLE=script";
  return nullptr;
}

}  // namespace felk
