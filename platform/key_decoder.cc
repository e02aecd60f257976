/*
 * Decodes bytes into keys around one queue: Pull serves the bytes put back before it asks the
 * source, and Next puts back what followed an Escape that began no sequence.
 */
#include "platform/key_decoder.h"

namespace felk {

int KeyDecoder::Pull() {
  if (!pushed_back_.empty()) {
    int b = pushed_back_.front();
    pushed_back_.pop_front();
    return b;
  }
  return next_byte_();
}

std::optional<Key> KeyDecoder::Next() {
  int b = Pull();
  if (skip_line_feed_) {
    // Cleared whatever the byte is, so at most one line feed is dropped: "\r\n\n" gives two
    // Enters.
    skip_line_feed_ = false;
    if (b == '\n') b = Pull();
  }
  if (b < 0) return std::nullopt;
  if (b == '\r' || b == '\n') {
    skip_line_feed_ = (b == '\r');
    return Key::Char(kKeyEnter);
  }
  if (b != 0x1b) return Key::Char(b);
  int second = Pull();
  if (second != '[') {
    if (second >= 0) pushed_back_.push_back(second);
    return Key::Char(kKeyEscape);
  }
  int third = Pull();
  bool letter = (third >= 'A' && third <= 'Z') || (third >= 'a' && third <= 'z');
  if (!letter) {
    // '[' goes in first so that it comes out first.
    pushed_back_.push_back('[');
    if (third >= 0) pushed_back_.push_back(third);
    return Key::Char(kKeyEscape);
  }
  switch (third) {
    case 'A': return Key::Extended(kScanUp);
    case 'B': return Key::Extended(kScanDown);
    case 'C': return Key::Extended(kScanRight);
    case 'D': return Key::Extended(kScanLeft);
    default: return Key::Extended(0);
  }
}

}  // namespace felk
