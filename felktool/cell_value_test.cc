/*
 * Runs tables of texts through the two cell readers and compares the kind of each result, and the
 * value where the kind is Number. The rows cover both decimal separators, the range limits and
 * malformed texts. Together they pin down which failures count as out of range and which as no
 * number.
 */
#include "felktool/cell_value.h"

#include <gtest/gtest.h>

namespace felk::tool {
namespace {

TEST(CellValueTest, NumbersMissingAndBelowTheLimit) {
  const struct {
    const char* text;
    bool decimal_comma;
    CellKind kind;
    double number;
  } cases[] = {
      {"1.5", false, CellKind::Number, 1.5},
      {"-2e3", false, CellKind::Number, -2000},
      {"0,25", true, CellKind::Number, 0.25},
      {"0,25", false, CellKind::NotANumber, 0},
      {"12.", false, CellKind::Number, 12},
      {".5", false, CellKind::Number, 0.5},
      {"0x10", false, CellKind::NotANumber, 0},
      {"1e", false, CellKind::NotANumber, 0},
      {"nan", false, CellKind::NotANumber, 0},
      {"inf", false, CellKind::OutOfRange, 0},
      {"-Infinity", false, CellKind::OutOfRange, 0},
      {"1e39", false, CellKind::OutOfRange, 0},
      {"1e-40", false, CellKind::OutOfRange, 0},
      {"1.5 mg", false, CellKind::NotANumber, 0},
      {"", false, CellKind::Missing, 0},
      {"NA", false, CellKind::Missing, 0},
      {".", false, CellKind::Missing, 0},
      {"BLQ", false, CellKind::BelowLimit, 0},
      {"<0,05", true, CellKind::BelowLimit, 0},
      {"<x", false, CellKind::NotANumber, 0},
  };
  for (const auto& c : cases) {
    // Below-limit texts are allowed for every row; "<x" therefore tests a bad limit and not a
    // forbidden one.
    const CellValue v = ReadCell(c.text, c.decimal_comma, true);
    EXPECT_EQ(v.kind, c.kind) << c.text;
    if (c.kind == CellKind::Number) {
      EXPECT_DOUBLE_EQ(v.number, c.number) << c.text;
    }
  }
  // The limit is held apart from the number, which stays 0, so it needs its own check.
  EXPECT_DOUBLE_EQ(*ReadCell("<0,05", true, true).limit, 0.05);
  // Where below-limit texts are not allowed, "BLQ" is ordinary text and no number.
  EXPECT_EQ(ReadCell("BLQ", false, false).kind, CellKind::NotANumber);
}

TEST(CellValueTest, DurationsTakeTheChecksOfTimes) {
  const struct {
    const char* text;
    CellKind kind;
    double hours;
  } cases[] = {
      {"PT1H30M", CellKind::Number, 1.5},
      {"P1DT2H", CellKind::Number, 26},
      {"-PT15M", CellKind::Number, -0.25},
      {"PT0,5H", CellKind::Number, 0.5},
      {"PT90S", CellKind::Number, 0.025},
      {"2.5", CellKind::Number, 2.5},
      {"PTnanH", CellKind::NotANumber, 0},
      {"PTinfH", CellKind::OutOfRange, 0},
      {"PT1e39H", CellKind::OutOfRange, 0},
      {"PT0x10H", CellKind::NotANumber, 0},
      {"PT-1H", CellKind::NotANumber, 0},
      {"PT", CellKind::NotANumber, 0},
      {"PT1H2", CellKind::NotANumber, 0},
      {"P1H", CellKind::NotANumber, 0},
  };
  for (const auto& c : cases) {
    // The decimal comma is on for all rows, so "2.5" also shows that the point keeps working
    // beside it.
    const CellValue v = ReadDurationHours(c.text, true);
    EXPECT_EQ(v.kind, c.kind) << c.text;
    if (c.kind == CellKind::Number) {
      // Minutes and seconds are divided by 60 and 3600, so the comparison leaves room for
      // rounding; 90 s gives 90 / 3600 = 0.025.
      EXPECT_NEAR(v.number, c.hours, 1e-12) << c.text;
    }
  }
}

}  // namespace
}  // namespace felk::tool
