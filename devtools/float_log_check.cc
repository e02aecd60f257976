// Compares float_log::LogEach with the C library's logf on every one of the 2^32 float bit
// patterns; exits with 1 when any differ.
//   build/bin/felk_float_log_check [THREADS]      (default: 4)
#include <cmath>

#include "devtools/every_float_check.h"
#include "engine/float_log.h"

int main(int argc, char** argv) {
  return felk::devtools::CheckEveryFloat(
      {"felk_float_log_check", felk::float_log::LogEach, [](float x) { return std::log(x); },
       felk::float_log::InlineSteps},
      argc, argv);
}
