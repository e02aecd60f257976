// Area under a not-a-knot cubic spline through sampled points, the middle part of the
// statistical moments.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>

namespace felk {

// The moments insert at most one point in front of the 30 of a data record.
inline constexpr std::size_t kMaxSplinePoints = 31;

// The spline interval by interval: piece j (1..N-1) lies between t(j) and t(j+1), 0-based
// between t[j-1] and t[j].
struct SplinePieces {
  std::size_t count = 0;                            // N - 1
  std::array<float, kMaxSplinePoints> area{};       // [1..count]
  std::array<bool, kMaxSplinePoints> below_zero{};  // the spline takes a value < 0 inside
  float total = 0;                                  // the sum of the areas, in order
};

// Integral from t(1) to t(N) of the not-a-knot cubic spline through (t(j), y(j)). Needs
// N >= 4 and distinct times; otherwise (or when the sums overflow) there is no area.
std::optional<float> SplineArea(std::span<const float> t, std::span<const float> y);

// The same spline's area and sign on each interval; total is SplineArea's value.
std::optional<SplinePieces> SplineIntervals(std::span<const float> t, std::span<const float> y);

// Splines of several curves through the same times. The part of the tridiagonal system that
// depends on the times alone is solved once; each curve's pieces are those of SplineIntervals
// to the last bit.
class SplineSystem {
 public:
  explicit SplineSystem(std::span<const float> t);

  // False where SplineIntervals has no area for any curve: fewer than 4 or too many points,
  // or two equal times.
  bool Valid() const { return valid_; }

  // SplineIntervals(t, y) of a valid system; with_signs false leaves below_zero false.
  std::optional<SplinePieces> Pieces(std::span<const float> y, bool with_signs) const;
  // The same into `pieces`; false where that has none.
  bool Pieces(std::span<const float> y, bool with_signs, SplinePieces& pieces) const;
  // The pieces of C, t C and t^2 C at once, each as Pieces gives it, below_zero for C alone;
  // false where any of them has none.
  bool MomentPieces(std::span<const float> c, std::span<const float> tc, std::span<const float> ttc,
                    std::array<SplinePieces, 3>& pieces) const;

 private:
  bool valid_ = false;
  std::size_t n_ = 0;
  // 1-based, as the formulas read: h(j) = t(j) - t(j-1); row k of the system has the
  // coefficient a(k) below the diagonal, the pivot p(k) and g(k) = -c(k) / p(k).
  std::array<float, kMaxSplinePoints + 1> h_{}, a_{}, p_{}, g_{};

  template <std::size_t K>
  bool PiecesOf(const std::array<std::span<const float>, K>& ys, bool with_signs,
                std::array<SplinePieces, K>& pieces) const;
};

}  // namespace felk
