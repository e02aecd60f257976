// Turns a stream of bytes into keys by the script console's rules: "\r", "\n" and "\r\n" are
// one Enter; "\x1b[A".."\x1b[D" are up, down, right, left; "\x1b[" and another letter is an
// extended key with no meaning (scan code 0); "\x1b" followed by anything else is Escape.
// Bytes are pulled one at a time and only when needed, so no byte beyond the last key taken
// is consumed (except the one or two bytes looked at after an Escape).
#pragma once

#include <deque>
#include <functional>
#include <optional>

#include "platform/keys.h"

namespace felk {

class KeyDecoder {
 public:
  // `next_byte` returns 0-255, or -1 at the end of input.
  explicit KeyDecoder(std::function<int()> next_byte) : next_byte_(std::move(next_byte)) {}
  std::optional<Key> Next();
  // The last key was a "\r" whose "\n" may still follow. A program that starts another passes
  // this on, so that a "\r\n" split between two programs stays one Enter.
  bool AwaitsLineFeed() const { return skip_line_feed_; }
  void SkipLineFeed() { skip_line_feed_ = true; }

 private:
  int Pull();
  std::function<int()> next_byte_;
  std::deque<int> pushed_back_;
  bool skip_line_feed_ = false;  // the last key was a "\r"
};

}  // namespace felk
