// Compares float_exp::ExpEach with formulas::Exp<float> (0 below -104, else the C library's expf)
// on every one of the 2^32 float bit patterns; exits with 1 when any differ.
//   build/bin/felk_float_exp_check [THREADS]      (default: 4)
#include "devtools/every_float_check.h"
#include "engine/float_exp.h"
#include "engine/model_formulas.h"

int main(int argc, char** argv) {
  return felk::devtools::CheckEveryFloat(
      {"felk_float_exp_check", felk::float_exp::ExpEach, [](float x) { return felk::formulas::Exp<float>(x); },
       felk::float_exp::InlineSteps},
      argc, argv);
}
