// Helpers for the launcher's screen tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "testing/test_console.h"

namespace felk {

inline std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// A screen row as ScriptRun::FinalRow gives it: the texts (UTF-8) at their columns, blanks
// between them, trailing blanks removed.
inline std::string RowOf(const std::vector<std::pair<int, std::string>>& texts) {
  std::string row(80, ' ');
  for (const auto& [col, text] : texts) {
    std::string cp437 = Utf8ToCp437(text);
    row.replace(static_cast<std::size_t>(col - 1), cp437.size(), cp437);
  }
  row.resize(80);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return Cp437ToUtf8(row);
}

// Text (UTF-8) expected at (row, col) of the final screen in colours fg on bg.
struct Piece {
  int row, col;
  std::string text;
  int fg, bg;
};

inline void ExpectPieces(const ScriptRun& run, const std::vector<Piece>& pieces) {
  for (const Piece& piece : pieces) {
    std::string cp437 = Utf8ToCp437(piece.text);
    for (std::size_t i = 0; i < cp437.size(); ++i) {
      const Cell& cell = run.final_screen[piece.row - 1][piece.col - 1 + i];
      ASSERT_EQ(cell.ch, static_cast<std::uint8_t>(cp437[i]))
          << piece.text << " at " << piece.row << "," << piece.col + i;
      EXPECT_EQ(cell.fg, piece.fg) << piece.text << " at " << piece.row << "," << piece.col + i;
      EXPECT_EQ(cell.bg, piece.bg) << piece.text << " at " << piece.row << "," << piece.col + i;
    }
  }
}

}  // namespace felk
