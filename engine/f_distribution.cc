#include "engine/f_distribution.h"

#include <cmath>

namespace felk {
namespace {
constexpr float kPi = 3.141593f;
}  // namespace

float FUpperTailProbability(float f, int df1, int df2) {
  // Every F value exceeds a non-positive f; the series below would take the root of a
  // negative x there.
  if (!(f > 0)) return 1;
  const float n1 = static_cast<float>(df1);
  const float n2 = static_cast<float>(df2);
  const float a = n1 / 2;
  const float b = n2 / 2;
  const float x = n1 * f / (n1 * f + n2);
  // p = I_x(a0, b0) at the starting pair of the parities, t the first term of its recurrence.
  float p;
  float t;
  float a0;
  float b0;
  const bool odd1 = df1 % 2 != 0;
  const bool odd2 = df2 % 2 != 0;
  if (odd1 && odd2) {
    p = 1 - 2 * std::atan(std::sqrt((1 - x) / x)) / kPi;
    t = std::sqrt(x * (1 - x)) / kPi;
    a0 = 0.5f;
    b0 = 0.5f;
  } else if (odd1) {
    p = std::sqrt(x);
    t = (1 - x) * std::sqrt(x) / 2;
    a0 = 0.5f;
    b0 = 1;
  } else if (odd2) {
    p = 1 - std::sqrt(1 - x);
    t = x * std::sqrt(1 - x) / 2;
    a0 = 1;
    b0 = 0.5f;
  } else {
    p = x;
    t = x * (1 - x);
    a0 = 1;
    b0 = 1;
  }
  // The loop counters are halves or wholes; a quarter of slack keeps "i <= limit" exact.
  if (a > 1) {
    for (float i = a0; i <= a - 1 + 0.25f; i += 1) {
      p -= t / i;
      t = (i + b0) * t * x / i;
    }
  }
  if (b > 1) {
    for (float i = b0; i <= b - 1 + 0.25f; i += 1) {
      p += t / i;
      t = (i + a) * (1 - x) * t / i;
    }
  }
  return 1 - p;
}

}  // namespace felk
