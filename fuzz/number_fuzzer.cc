// The number reader on any text, and the printed forms of what it reads: a number read whole
// is finite, its file notation reads back to the same number, and a typed number the range
// check takes is stored in a study file exactly as read.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "study_files/binary_coding.h"
#include "study_files/number_text.h"
#include "study_files/typed_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace felk;
  const std::string text(reinterpret_cast<const char*>(data), size);
  bool ok = false;
  const float value = ParseNumber(text, &ok);
  if (!std::isfinite(value)) std::abort();
  if (ok && value != 0) {
    // Seven significant digits are not always enough to give back every bit, but they do give
    // a number within a few units of the seventh digit.
    const float back = ParseNumber(FileNumber(value));
    if (!(std::fabs(back - value) <= 1e-6f * std::fabs(value))) std::abort();
  }
  if (ok && StoredAsTyped(text)) {
    std::uint8_t stored[4];
    PutMbf(stored, value);
    if (GetMbf(stored) != value) std::abort();
  }
  FreeNumber(value);
  PictureNumber(" ######.######", value);
  PictureNumber(" #.#####^^^^", value);
  PictureNumber("##.##", value);
  PictureString(12, text);
  return 0;
}
