/*
 * Keeps whole files as strings in one process-wide map, handed out by shared pointer, not by copy.
 */
#include "platform/memory_files.h"

#include <map>

namespace felk {
namespace {

std::map<std::string, std::shared_ptr<std::string>>& Held() {
  static std::map<std::string, std::shared_ptr<std::string>> held;
  return held;
}

}  // namespace

void HoldInMemory(const std::string& path, std::string contents) {
  // A new string replaces the old pointer, so pointers handed out earlier keep the earlier bytes.
  Held()[path] = std::make_shared<std::string>(std::move(contents));
}

std::shared_ptr<std::string> HeldInMemory(const std::string& path) {
  auto& held = Held();
  if (held.empty()) return nullptr;  // the common case, and no lookup
  const auto found = held.find(path);
  return found == held.end() ? nullptr : found->second;
}

void ReleaseFromMemory(const std::string& path) { Held().erase(path); }

}  // namespace felk
