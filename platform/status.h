// A small result type: ok, or the message the user is shown. No exceptions cross a library
// boundary; callers print `message` exactly as it stands.
#pragma once

#include <string>
#include <utility>

namespace felk {

struct Status {
  bool ok = true;
  std::string message;

  static Status Ok() { return {}; }
  static Status Error(std::string text) { return {false, std::move(text)}; }
  explicit operator bool() const { return ok; }
};

}  // namespace felk
