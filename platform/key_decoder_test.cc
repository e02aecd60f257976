#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace felk {
namespace {

// Decodes `bytes` to a readable list: "c" for a character key, "E13" Enter, "X72" extended.
std::string Decode(const std::string& bytes, std::size_t* pulled = nullptr) {
  std::size_t pos = 0;
  KeyDecoder decoder([&]() -> int {
    return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : -1;
  });
  std::string out;
  while (auto key = decoder.Next()) {
    if (!out.empty()) out += ' ';
    if (key->extended) {
      out += "X" + std::to_string(key->code);
    } else if (key->code < 32) {
      out += "^" + std::to_string(key->code);
    } else {
      out += static_cast<char>(key->code);
    }
  }
  if (pulled) *pulled = pos;
  return out;
}

TEST(KeyDecoderTest, DecodesKeysByTheScriptRules) {
  struct Case {
    const char* bytes;
    const char* keys;
  } cases[] = {
      {"ab", "a b"},
      {"\r", "^13"},
      {"\n", "^13"},
      {"\r\n", "^13"},           // one Enter
      {"\r\r", "^13 ^13"},
      {"\n\n", "^13 ^13"},
      {"\n\r\n", "^13 ^13"},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", "X72 X80 X77 X75"},
      {"\x1b[Hx", "X0 x"},       // another letter: extended key without meaning
      {"\x1bq", "^27 q"},        // Escape, then the next byte is a key of its own
      {"\x1b[5", "^27 [ 5"},
      {"\x1b", "^27"},
      {"\x1b[", "^27 ["},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << "bytes: " << c.bytes;
}

TEST(KeyDecoderTest, PullsNoByteBeyondTheKeysTaken) {
  std::size_t pos = 0;
  const std::string bytes = "a\rb";
  KeyDecoder decoder([&]() -> int {
    return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : -1;
  });
  ASSERT_TRUE(decoder.Next()->Is('a'));
  EXPECT_EQ(pos, 1u);
  ASSERT_TRUE(decoder.Next()->IsEnter());
  EXPECT_EQ(pos, 2u);  // the line feed check waits for the next key
  ASSERT_TRUE(decoder.Next()->Is('b'));
  EXPECT_EQ(pos, 3u);
}

// A "\r\n" split between two programs: the first takes the "\r" and says so; the second,
// told, takes the "\n" as part of that Enter.
TEST(KeyDecoderTest, EnterSplitBetweenTwoProgramsStaysOneKey) {
  const std::string bytes = "y\r\nn";
  std::size_t pos = 0;
  auto next = [&]() -> int { return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : -1; };
  KeyDecoder first(next);
  EXPECT_TRUE(first.Next()->Is('y'));
  EXPECT_TRUE(first.Next()->IsEnter());
  EXPECT_TRUE(first.AwaitsLineFeed());
  KeyDecoder second(next);
  second.SkipLineFeed();
  EXPECT_TRUE(second.Next()->Is('n'));
  EXPECT_FALSE(second.Next());
}

TEST(KeyTest, TextAndNumericValue) {
  EXPECT_EQ(Key::Char('7').NumericValue(), 7);
  EXPECT_EQ(Key::Char('a').NumericValue(), 0);
  EXPECT_EQ(Key::Extended(kScanUp).NumericValue(), 0);
  EXPECT_EQ(Key::Extended(kScanUp).Text(), std::string("\0H", 2));
  EXPECT_EQ(Key::Extended(kScanUp).FirstCharCode(), 0);
  EXPECT_EQ(Key::Char('c').Text(), "c");
}

}  // namespace
}  // namespace felk
