// The check of an inline float function against the C library's on every one of the 2^32 float
// bit patterns, bit for bit, NaN payloads included: the count that differ (and the first few),
// whether the inline steps ran, and the seconds taken. Not a test: it takes a few seconds on
// several cores.
#pragma once

namespace felk::devtools {

struct FloatFunction {
  const char* Program;                         // for the usage line
  void (*Each)(const float* x, float* out, int n);  // the inline function over many arguments
  float (*Library)(float);                     // what each value must be
  bool (*InlineSteps)();                       // whether Each takes its inline steps here
};

// argv: [THREADS] (1-64, default 4). Returns the exit code: 0 when none differ, 1 when any do,
// 2 on a bad argument.
int CheckEveryFloat(const FloatFunction& function, int argc, char** argv);

}  // namespace felk::devtools
