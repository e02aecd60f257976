// A cell of an imported table read as a number: plain decimal notation only (no hexadecimal,
// no "inf" or "nan"), a decimal comma where the file's separator allows it, within the range
// the study files can store; or an empty or missing cell; or a value below the limit of
// quantification ("<0.05", "BLQ").
#pragma once

#include <optional>
#include <string>

namespace felk::tool {

enum class CellKind { Number, Missing, BelowLimit, NotANumber, OutOfRange };

struct CellValue {
  CellKind kind = CellKind::Missing;
  double number = 0;
  std::optional<double> limit;  // "<0.05": the limit the cell names
};

// Empty, "NA", "N/A", "." and "-" are missing; "BLQ", "BQL", "<LLOQ", "<LOQ" and "<x" are below
// the limit (only where `allow_below_limit`).
CellValue ReadCell(const std::string& text, bool decimal_comma, bool allow_below_limit);

// ISO 8601 elapsed time as SDTM writes it (PT1H30M, P1DT2H, -PT15M), in hours, or a plain
// number of hours; the parts are numbers as ReadCell reads them and the total is range-checked.
CellValue ReadDurationHours(const std::string& text, bool decimal_comma);

// The largest magnitude the importer stores, well inside single precision.
inline constexpr double kMaxCellMagnitude = 1e30;

}  // namespace felk::tool
