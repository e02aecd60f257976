/*
 * Prompts for a line and turns typed text into a number, with an empty result for unusable text so
 * that the caller can tell it from a typed 0.
 */
#include "data_entry/line_input.h"

#include <cmath>

#include "data_entry/screen_parts.h"
#include "study_files/number_text.h"
#include "study_files/typed_number.h"

namespace felk {

std::string AskLine(Platform& p, int row, int col, std::string_view prompt, int blank,
                    std::size_t max_length) {
  // Blanking after the prompt would erase it, as both start at the same column.
  if (blank > 0) BlankAt(p, row, col, blank);
  p.ShowCursor(true);
  p.PrintAt(row, col, prompt);
  return p.InputLine(max_length);
}

std::optional<float> LineNumber(const std::string& line) {
  if (line.find_first_of("0123456789") == std::string::npos) return std::nullopt;
  bool ok = false;
  const float value = ParseNumber(line, &ok);
  // Beyond the stored range the number kept would not be the number shown.
  if (!ok || !std::isfinite(value) || !StoredAsTyped(line)) return std::nullopt;
  return value;
}

std::optional<int> LineWholeNumber(const std::string& line) {
  const std::optional<float> value = LineNumber(line);
  // The size limit keeps the cast within int, and 2.5 is refused rather than cut to 2.
  if (!value || std::fabs(*value) > 1e6f || *value != std::trunc(*value)) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace felk
