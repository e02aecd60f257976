#include "engine/separable_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/double_exp.h"
#include "engine/model_catalog.h"
#include "engine/model_formulas.h"

namespace felk {
namespace {

// The inner loops come in versions for AVX-512 and AVX2 processors beside the plain one, chosen
// when the program loads: the same operations in the same order (the build keeps fused
// multiply-adds out of this file), in wider vectors and more registers.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define FELK_SEARCH_VERSIONS __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define FELK_SEARCH_VERSIONS
#endif

constexpr int kMaxRates = 24;
// Room past the last rate of a row of curves for the last vector (4 lanes) of the Gram sums.
constexpr int kCurvePadding = 3;
constexpr int kLagSteps = 12;
// How many of the best grid points are kept before the distinct ones are chosen.
constexpr int kKept = 32;
// The largest exponent r (lag - t) of a term before its lag time that the search takes.
constexpr double kLargestExtension = 30;
// The relative spread of two merged rates as a start: alpha = beta (1 + kMergedSpread).
constexpr double kMergedSpread = 0.05;

// Lag times from 0 up to the time of the highest sample: a few in every interval between the
// samples before it, since the best lag time often lies just before the first rising sample.
std::vector<double> LagTimes(const FitWorkspace& ws) {
  int peak = 1;
  for (int i = 2; i <= ws.PairCount; ++i)
    if (ws.Concentrations[i] > ws.Concentrations[peak]) peak = i;
  const int intervals = peak;  // from 0 to t(1), t(1) to t(2), ... up to the peak
  const int per_interval = std::max(1, std::min(4, kLagSteps / std::max(intervals, 1)));
  std::vector<double> lags;
  double from = 0;
  for (int i = 1; i <= peak; ++i) {
    const double to = ws.Times[i];
    if (to > from) {
      for (int k = 0; k < per_interval; ++k) lags.push_back(from + (to - from) * k / per_interval);
      from = to;
    }
  }
  if (lags.empty()) lags.push_back(0);
  return lags;
}

// Lag indices of the extended curves (Basis::Build) are offset by this, so that they are never
// grid neighbours of the clipped ones.
constexpr int kExtendedLags = 1000;

// A positive concentration measured before the lag time.
bool PositiveBefore(const FitWorkspace& ws, double lag) {
  for (int i = 1; i <= ws.PairCount && ws.Times[i] < lag; ++i)
    if (ws.Concentrations[i] > 0) return true;
  return false;
}

struct Candidate {
  double Wss = 0;
  std::array<int, 3> Rates{};  // grid indices, -1 where unused
  int Lag = 0;
  ParamArray Params{};
};

// The best grid points so far: of equal Wss the one found first ranks first. The points stay
// where they were stored; a heap with the worst on top orders them, so an admission moves a
// few indices, and they are sorted once at the end.
class Shortlist {
 public:
  bool Admits(double wss) const { return std::isfinite(wss) && wss < bound_ && wss <= ceiling_; }
  // The Wss a grid point must stay below to be admitted; infinite while the list is not full
  // and no ceiling is known.
  double Bound() const { return std::min(bound_, ceiling_); }
  // At least kKept grid points that the search visits, and would admit, have a Wss at or below
  // `ceiling`: a point above it can never be kept, so it is neither admitted nor solved. The
  // points kept, and their order, stay the same; the bound is tight from the start.
  void Cap(double ceiling) { ceiling_ = std::min(ceiling_, ceiling); }
  bool Capped() const { return ceiling_ < HUGE_VAL; }
  // The slot that the next grid point is written into, in place, before Add offers it.
  Candidate& Next() { return items_[spare_]; }
  // Offers the grid point written into Next(): admitted, it takes that slot, and the slot of
  // the point it pushes out (if any) becomes the next one.
  void Add() {
    const int slot = spare_;
    bool finite = true;
    for (float v : items_[slot].Params) finite &= std::isfinite(v);
    if (!finite) return;
    wss_[slot] = items_[slot].Wss;
    found_[slot] = found_count_++;
    if (size_ < kKept) {
      int at = size_++;
      spare_ = size_;
      heap_[at] = slot;
      while (at > 0 && RanksBelow(heap_[at], heap_[(at - 1) / 2])) {
        std::swap(heap_[at], heap_[(at - 1) / 2]);
        at = (at - 1) / 2;
      }
    } else {
      // A full list gives the place of its worst point to the new one.
      spare_ = heap_[0];
      heap_[0] = slot;
      int at = 0;
      for (;;) {
        int worst = at;
        for (int child : {2 * at + 1, 2 * at + 2})
          if (child < kKept && RanksBelow(heap_[child], heap_[worst])) worst = child;
        if (worst == at) break;
        std::swap(heap_[at], heap_[worst]);
        at = worst;
      }
    }
    if (size_ == kKept) bound_ = wss_[heap_[0]];
  }
  // Up to `count` of them, best first, none a grid neighbour of a better one.
  std::vector<ParamArray> Distinct(int count) const {
    std::array<int, kKept> order = heap_;
    std::sort(order.begin(), order.begin() + size_,
              [this](int a, int b) { return RanksBelow(b, a); });
    std::array<const Candidate*, kKept> chosen;
    int chosen_count = 0;
    for (int k = 0; k < size_ && chosen_count < count; ++k) {
      const Candidate& c = items_[order[k]];
      bool apart = true;
      for (int j = 0; j < chosen_count; ++j) {
        const Candidate* other = chosen[j];
        bool neighbour = std::abs(c.Lag - other->Lag) <= 1;
        for (int r = 0; r < 3; ++r) neighbour = neighbour && std::abs(c.Rates[r] - other->Rates[r]) <= 1;
        apart = apart && !neighbour;
      }
      if (apart) chosen[chosen_count++] = &c;
    }
    std::vector<ParamArray> out(static_cast<std::size_t>(chosen_count));
    for (int j = 0; j < chosen_count; ++j) out[static_cast<std::size_t>(j)] = chosen[j]->Params;
    return out;
  }

 private:
  // The point in slot a ranks below (after) the one in slot b.
  bool RanksBelow(int a, int b) const {
    const double wa = wss_[a], wb = wss_[b];
    return wa > wb || (wa == wb && found_[a] > found_[b]);
  }

  // The points in their slots (one more than are kept: the next point's), the list as slots.
  std::array<Candidate, kKept + 1> items_{};
  std::array<double, kKept + 1> wss_{};  // each slot's Wss, side by side for the comparisons
  std::array<long, kKept + 1> found_{};  // when each slot's point was found
  long found_count_ = 0;
  std::array<int, kKept> heap_{};
  int size_ = 0;
  int spare_ = 0;
  double bound_ = HUGE_VAL;
  double ceiling_ = HUGE_VAL;
};

// Four sums side by side; the vector type only groups them, each lane is its own sum.
typedef double Lanes __attribute__((vector_size(4 * sizeof(double))));
// The outcome of a comparison of two Lanes: all bits set in a lane where it holds.
typedef long LaneMask __attribute__((vector_size(4 * sizeof(long))));
constexpr int kLanes = 4;

// With room past the last rate for the last vector of a row.
using Curves = std::array<std::array<double, kMaxRates + kCurvePadding>, kMaxPoints + 1>;
// With room for the rows of a last block of points, which are written and never read.
using PaddedCurves = std::array<std::array<double, kMaxRates + kCurvePadding>, kMaxPoints + kLanes>;

// A row of rates with room for a last block of kLanes read past its end.
using RateRow = std::array<double, kMaxRates + kLanes>;
using Gram = std::array<RateRow, kMaxRates>;

// Four doubles from `from` on. (Given back through a reference: a vector returned by value
// would depend on the instruction set of the caller.)
[[gnu::always_inline]] inline void Load(Lanes& v, const double* from) {
  __builtin_memcpy(&v, from, sizeof v);
}

// The Wss of the kKept-th best of the first `count` values found, which the shortlist's bound
// never rises above; infinite when fewer were found. Reorders them.
template <std::size_t Size>
double KeptCeiling(std::array<double, Size>& found, int count) {
  if (count < kKept) return HUGE_VAL;
  std::nth_element(found.begin(), found.begin() + (kKept - 1), found.begin() + count);
  return found[kKept - 1];
}

// The grid indices of a row gathered as bits: the lanes of each block in turn add their bits
// where `holds`, and one sum at the end of the row gives them all (a lane-by-lane test of
// every block would cost more than the block's checks).
class RowBits {
 public:
  // The first block of the row starts at b0; each Add takes the next block.
  [[gnu::always_inline]] explicit RowBits(int b0) : lane_bits_(LaneMask{1, 2, 4, 8} << b0) {}
  [[gnu::always_inline]] void Add(const LaneMask& holds) {
    bits_ |= holds & lane_bits_;
    lane_bits_ <<= kLanes;
  }
  [[gnu::always_inline]] unsigned Bits() const {
    LaneMask bits = bits_ | __builtin_shufflevector(bits_, bits_, 2, 3, 0, 1);
    bits |= __builtin_shufflevector(bits, bits, 1, 0, 3, 2);
    return static_cast<unsigned>(bits[0]);
  }

 private:
  LaneMask lane_bits_;
  LaneMask bits_ = {};
};

// The points from From to To (none where From > To).
struct PointRange {
  int From = 1, To = 0;
};
using RowRanges = std::array<PointRange, kMaxRates / 2>;

// Rows a to a + Rows - 1 of PairSums (those below `count`) over the columns from c0, `Vectors`
// vectors of them side by side: every sum is its own chain, so the additions of one point do
// not wait on one another.
template <int Rows, int Vectors>
[[gnu::always_inline]] inline void RowSums(const Curves& weighted, const PaddedCurves& b,
                                           const PointRange& range, int a, int c0, int count,
                                           Gram& out) {
  Lanes sums[Rows][Vectors] = {};
  for (int i = range.From; i <= range.To; ++i) {
    double w[Rows];
    for (int r = 0; r < Rows; ++r) w[r] = r < count ? weighted[i][a + r] : 0.0;
    for (int k = 0; k < Vectors; ++k) {
      Lanes curve;
      __builtin_memcpy(&curve, &b[i][c0 + kLanes * k], sizeof curve);
      for (int r = 0; r < Rows; ++r) sums[r][k] += w[r] * curve;
    }
  }
  // Whole vectors: the columns from n on that they also fill are never read.
  for (int r = 0; r < Rows && r < count; ++r)
    for (int k = 0; k < Vectors; ++k)
      __builtin_memcpy(&out[a + r][c0 + kLanes * k], &sums[r][k], sizeof sums[r][k]);
}

// out[a][c] = the sum over the points in order of weighted[i][a] b[i][c], for c >= a with
// `upper` (and some c < a, below the diagonal), else for every c < n. Rows a and a + 1 run over
// rows[a / 2] of the points: outside it both weighted curves are 0, and adding a product that
// is 0 leaves a sum as it was. The short rows at the end of the upper sums go four at a time,
// over the points of either pair, so that enough sums run side by side.
FELK_SEARCH_VERSIONS
void PairSums(const Curves& weighted, const PaddedCurves& b, const RowRanges& rows, int n,
              bool upper, Gram& out) {
  for (int a = 0; a < n;) {
    const int c0 = upper ? a : 0;
    // As few vectors as hold the row: the row's sums need no more.
    const int vectors = (n - c0 + kLanes - 1) / kLanes;
    if (upper && vectors <= 3 && a + 2 < n) {
      PointRange range = rows[a / 2];
      const PointRange& next = rows[a / 2 + 1];
      if (range.From > range.To) {
        range = next;
      } else if (next.From <= next.To) {
        range = {std::min(range.From, next.From), std::max(range.To, next.To)};
      }
      const int count = std::min(4, n - a);
      switch (vectors) {
        case 1: RowSums<4, 1>(weighted, b, range, a, c0, count, out); break;
        case 2: RowSums<4, 2>(weighted, b, range, a, c0, count, out); break;
        default: RowSums<4, 3>(weighted, b, range, a, c0, count, out); break;
      }
      a += 4;
      continue;
    }
    const PointRange& range = rows[a / 2];
    const int count = std::min(2, n - a);
    switch (vectors) {
      case 1: RowSums<2, 1>(weighted, b, range, a, c0, count, out); break;
      case 2: RowSums<2, 2>(weighted, b, range, a, c0, count, out); break;
      case 3: RowSums<2, 3>(weighted, b, range, a, c0, count, out); break;
      case 4: RowSums<2, 4>(weighted, b, range, a, c0, count, out); break;
      case 5: RowSums<2, 5>(weighted, b, range, a, c0, count, out); break;
      default: RowSums<2, 6>(weighted, b, range, a, c0, count, out); break;
    }
    a += 2;
  }
}

// The basis curves of every grid rate over the points, their weighted inner products with one
// another (Gram) and with the data.
class Basis {
 public:
  Basis(const FitWorkspace& ws, int rate_count, double slowest, bool infusion)
      : ws_(ws), count_(rate_count), slowest_(slowest), infusion_(infusion) {
    for (int g = 0; g < count_; ++g) rates_[g] = slowest_ * static_cast<double>(1L << g);
    for (int i = 1; i <= ws_.PairCount; ++i) {
      const double c = ws_.Concentrations[i];
      data_ += ws_.Weights[i] * c * c;
      finite_weights_ = finite_weights_ && std::isfinite(ws_.Weights[i]);
    }
  }

  // The exponentials e^(-r (t - lag)) (0 before the lag time), or for infusion the unit
  // infusion term of each rate.
  //
  // With `extended` the curves of a lag model run on before the lag time as their formula
  // does, e^(-r (t - lag)) > 1 there: a sum with coefficients of both signs may stay positive
  // before the lag and meet a concentration measured then. Only the rates whose terms stay
  // moderate there (r (lag - t) <= kLargestExtension) take part.
  FELK_SEARCH_VERSIONS
  void Build(double lag, bool extended = false) {
    active_ = count_;
    if (extended) {
      const double back = lag - ws_.Times[1];
      while (active_ > 0 && rates_[active_ - 1] * back > kLargestExtension) --active_;
    }
    // Only the rates of this Build are read: Count() is active_.
    const int n = active_;
    const int points = ws_.PairCount;
    PaddedCurves& b = curves_;
    const double infusion_time = ws_.InfusionTime;
    if (infusion_) {
      for (int i = 1; i <= points; ++i) {
        const double tau = ws_.Times[i] - lag;
        for (int g = 0; g < n; ++g)
          b[i][g] = tau < 0 && !extended
                        ? 0.0
                        : formulas::InfusionTerm<double>(1.0, rates_[g], tau, infusion_time);
      }
    } else {
      // The rates double from one to the next: each exponential is the square of the last.
      // The points side by side, each squared in turn; a point before the lag time is 0 at
      // every rate.
      std::array<double, kMaxPoints + kLanes> e{};
      for (int i = 1; i <= points; ++i) e[i] = -slowest_ * (ws_.Times[i] - lag);
      double_exp::ExpEach(&e[1], &e[1], points);
      for (int i = 1; i <= points; ++i)
        if (ws_.Times[i] - lag < 0 && !extended) e[i] = 0;
      // Four points at a time, four rates at a time: the squares of four points side by side,
      // turned into the four points' rows. The blocks of points go side by side too, so that
      // their chains of squares overlap.
      constexpr int kPointBlocks = (kMaxPoints + kLanes - 1) / kLanes;
      Lanes chains[kPointBlocks];
      const int blocks = (points + kLanes - 1) / kLanes;
      for (int block = 0; block < blocks; ++block) Load(chains[block], &e[1 + kLanes * block]);
      for (int g = 0; g < n; g += kLanes) {
        for (int block = 0; block < blocks; ++block) {
          const int i = 1 + kLanes * block;
          const Lanes r0 = chains[block], r1 = r0 * r0, r2 = r1 * r1, r3 = r2 * r2;
          chains[block] = r3 * r3;
          const Lanes t0 = __builtin_shufflevector(r0, r1, 0, 4, 2, 6);
          const Lanes t1 = __builtin_shufflevector(r0, r1, 1, 5, 3, 7);
          const Lanes t2 = __builtin_shufflevector(r2, r3, 0, 4, 2, 6);
          const Lanes t3 = __builtin_shufflevector(r2, r3, 1, 5, 3, 7);
          const Lanes p0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
          const Lanes p1 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
          const Lanes p2 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
          const Lanes p3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
          __builtin_memcpy(&b[i][g], &p0, sizeof p0);
          __builtin_memcpy(&b[i + 1][g], &p1, sizeof p1);
          __builtin_memcpy(&b[i + 2][g], &p2, sizeof p2);
          __builtin_memcpy(&b[i + 3][g], &p3, sizeof p3);
        }
      }
    }
    // The inner products with the data summed point by point, every rate at once: each sum
    // keeps the order of the points.
    //
    // After the lag time the curves of the faster rates fall to exactly 0 and stay there (each
    // is the square of the last): their products add nothing. Each sum keeps the order of the
    // points; four pairs of a rate are summed side by side, and a point adds to the pairs of
    // its nonzero curves only.
    Curves& weighted_curves = weighted_curves_;
    std::array<int, kMaxPoints + 1> nonzero;
    std::array<double, kMaxPoints + 1> weighted_data;
    for (int i = 1; i <= points; ++i) {
      weighted_data[i] = ws_.Weights[i] * ws_.Concentrations[i];
      for (int g = n; g < n + kCurvePadding; ++g) b[i][g] = 0;
      nonzero[i] = n;
      if (!extended) {
        while (nonzero[i] > 0 && b[i][nonzero[i] - 1] == 0) --nonzero[i];
      }
    }
    // Four rates at a time over the points, each sum in a register.
    for (int g = 0; g < n; g += kLanes) {
      Lanes projection = {};
      const Lanes rates = Lanes{0, 1, 2, 3} + g;
      for (int i = 1; i <= points; ++i) {
        Lanes curve;
        Load(curve, &b[i][g]);
        projection += weighted_data[i] * curve;
        const double weight = ws_.Weights[i];
        const Lanes weighted = rates < nonzero[i] ? weight * curve : 0.0;
        __builtin_memcpy(&weighted_curves[i][g], &weighted, sizeof weighted);
      }
      for (int l = 0; l < kLanes && g + l < n; ++l) projections_[g + l] = projection[l];
    }
    // Before the lag time every curve is 0, after it the faster ones fall to 0: each pair of
    // rows is summed over the points where one of its curves is not. (With an infinite weight
    // a product of 0 would not be 0: every point.)
    RowRanges rows;
    for (int a = 0; a < n; a += 2) {
      PointRange& range = rows[a / 2];
      range = {1, points};
      if (!finite_weights_) continue;
      while (range.From <= points && nonzero[range.From] <= a) ++range.From;
      while (range.To >= range.From && nonzero[range.To] <= a) --range.To;
    }
    if (finite_weights_) {
      PairSums(weighted_curves, b, rows, n, true, gram_);
      // The vectors of the searches read a row a few columns past its end; they never take them.
      for (int a = 0; a < n; ++a) std::fill_n(&gram_[a][n], kLanes, 0.0);
    } else {
      // An infinite weight times a curve that is 0 would not add 0: only the nonzero pairs.
      for (int a = 0; a < n; ++a) gram_[a].fill(0);
      for (int i = 1; i <= points; ++i)
        for (int a = 0; a < nonzero[i]; ++a)
          for (int c = a; c < nonzero[i]; ++c) gram_[a][c] += weighted_curves[i][a] * b[i][c];
    }
    if (!merged_) return;
    // Only the two-compartment search, the one with merged curves, reads below the diagonal.
    for (int a = 0; a < n; ++a)
      for (int c = a + 1; c < n; ++c) gram_[c][a] = gram_[a][c];
    // The curves tau e^(-r tau), the limit of two merging rates.
    // Four rates at a time over the points, each sum in a register.
    for (int g = 0; g < n; g += kLanes) {
      Lanes th = {}, tt = {};
      for (int i = 1; i <= points; ++i) {
        const double weight = ws_.Weights[i], concentration = ws_.Concentrations[i];
        const double tau = ws_.Times[i] - lag;
        Lanes curve;
        Load(curve, &b[i][g]);
        Lanes weighted = weight * curve;
        weighted *= tau;
        __builtin_memcpy(&weighted_curves[i][g], &weighted, sizeof weighted);
        th += weighted * concentration;
        tt += weighted * tau * curve;
      }
      for (int l = 0; l < kLanes && g + l < n; ++l) {
        timed_projections_[g + l] = th[l];
        timed_squares_[g + l] = tt[l];
      }
    }
    PairSums(weighted_curves, b, rows, n, false, timed_);
  }

  // With merged curves: each Build also gives the inner products of tau e^(-r tau).
  void WithMergedCurves() { merged_ = true; }
  bool Merged() const { return merged_; }
  double T(int a, int c) const { return timed_[a][c]; }  // (tau e^(-a tau), e^(-c tau))
  double TT(int a) const { return timed_squares_[a]; }
  double TH(int a) const { return timed_projections_[a]; }

  int Count() const { return active_; }
  double Rate(int g) const { return rates_[g]; }
  double G(int a, int c) const { return gram_[a][c]; }
  const RateRow& GramRow(int a) const { return gram_[a]; }
  double H(int a) const { return projections_[a]; }
  double Data() const { return data_; }

 private:
  const FitWorkspace& ws_;
  const int count_;
  int active_ = 0;  // the rates of the last Build
  const double slowest_;
  const bool infusion_;
  std::array<double, kMaxRates> rates_{};
  // curves_[i][g]: the curve of rate g at point i, with room for a last block of the sums;
  // weighted_curves_ the same times the weight of the point, where it is not 0.
  // Each Build writes what it reads of these (left as they are here: clearing them would cost
  // more than a small search).
  PaddedCurves curves_;
  Curves weighted_curves_;
  Gram gram_;
  std::array<double, kMaxRates> projections_{};
  bool merged_ = false;
  Gram timed_;
  std::array<double, kMaxRates> timed_squares_{}, timed_projections_{};
  double data_ = 0;
  bool finite_weights_ = true;
};

// Weighted least squares with a 2 x 2 system; false when it is singular.
bool Solve2(double a11, double a12, double a22, double b1, double b2, double& x1, double& x2) {
  const double det = a11 * a22 - a12 * a12;
  if (!(det > 1e-12 * a11 * a22) || !(a11 > 0)) return false;
  x1 = (b1 * a22 - b2 * a12) / det;
  x2 = (a11 * b2 - a12 * b1) / det;
  return true;
}

float F(double v) { return static_cast<float>(v); }

// The faster rates b > a whose two-term sum with rate a the shortlist may admit, as bits. A
// lane is dropped only where the Wss that Solve2 and the scalar path would compute surely
// lies above the bound: the numerators and det are Solve2's own, and the slack covers,
// many times over, the round-off of the divisions and sums that the lanes leave out. A lane
// that Solve2 would find singular is dropped too; a lane with anything not finite is kept.
[[gnu::always_inline]] inline unsigned SumPairsToTry(const RateRow& gram_row, const RateRow& diagonal,
                                                     const RateRow& projections, int a, int n,
                                                     double data, double bound) {
  const double a22 = diagonal[a], b2 = projections[a];
  const double margin = data - bound, spread = data + std::fabs(bound);
  RowBits bits(a + 1);
  for (int b0 = a + 1; b0 < n; b0 += kLanes) {
    Lanes a11, a12, b1;
    Load(a11, &diagonal[b0]);
    Load(a12, &gram_row[b0]);
    Load(b1, &projections[b0]);
    const Lanes det = a11 * a22 - a12 * a12;
    const LaneMask regular = (det > 1e-12 * a11 * a22) & (a11 > 0);
    const Lanes p1 = (b1 * a22 - b2 * a12) * b1, p2 = (a11 * b2 - a12 * b1) * b2;
    const Lanes absolute = (p1 < 0 ? -p1 : p1) + (p2 < 0 ? -p2 : p2);
    const LaneMask above = margin * det - (p1 + p2) > 1e-12 * (spread * det + absolute);
    bits.Add(regular & ~above);
  }
  return bits.Bits() & ~((2u << a) - 1) & ((1u << n) - 1);
}

// Below this a double stays finite as a float.
constexpr double kFloatOverflow = 0x1.ffffffp+127;

// The kKept-th smallest of the Wss values that pair_wss(a, b0, wss) sets for the pairs (a, b0 ..
// b0 + 3) of every row a, HUGE_VAL where the shortlist would not take the pair; infinite where
// there are fewer, or where a rate does not stay finite as a float.
template <class PairWss>
[[gnu::always_inline]] inline double PairsCeiling(const Basis& basis, int n, PairWss pair_wss) {
  for (int g = 0; g < n; ++g)
    if (!std::isfinite(F(basis.Rate(g)))) return HUGE_VAL;
  std::array<double, kMaxRates * (kMaxRates + kLanes)> found;
  int count = 0;
  for (int a = 0; a < n; ++a) {
    for (int b0 = a + 1; b0 < n; b0 += kLanes) {
      Lanes counted;
      pair_wss(a, b0, counted);
      __builtin_memcpy(&found[count], &counted, sizeof counted);
      count += kLanes;
    }
  }
  return KeptCeiling(found, count);
}

// The kKept-th smallest Wss of all the two-term sums, each as Solve2 and the scalar path
// compute it (the same operations in the same order, so the same value), counting only the
// sums that the shortlist would take; infinite where there are fewer.
[[gnu::always_inline]] inline double SumPairsCeiling(const Basis& basis, const RateRow& diagonal,
                                                     const RateRow& projections, int n) {
  const double data = basis.Data();
  return PairsCeiling(basis, n, [&](int a, int b0, Lanes& counted) __attribute__((always_inline)) {
    const double a22 = diagonal[a], b2 = projections[a];
    Lanes a11, a12, b1;
    Load(a11, &diagonal[b0]);
    Load(a12, &basis.GramRow(a)[b0]);
    Load(b1, &projections[b0]);
    const Lanes det = a11 * a22 - a12 * a12;
    const Lanes x1 = (b1 * a22 - b2 * a12) / det, x2 = (a11 * b2 - a12 * b1) / det;
    const Lanes wss = data - x1 * b1 - x2 * b2;
    const Lanes b = Lanes{0, 1, 2, 3} + b0;
    const LaneMask taken = (det > 1e-12 * a11 * a22) & (a11 > 0) & (b > a) & (b < n) &
                           ((wss < 0 ? -wss : wss) < HUGE_VAL) & ((x1 < 0 ? -x1 : x1) < kFloatOverflow) &
                           ((x2 < 0 ? -x2 : x2) < kFloatOverflow);
    counted = taken ? wss : HUGE_VAL;
  });
}

FELK_SEARCH_VERSIONS
void SearchSums(const Basis& basis, int terms, Shortlist& list) {
  const int n = basis.Count();
  if (terms == 2) {
    RateRow diagonal{}, projections{};
    for (int a = 0; a < n; ++a) {
      diagonal[a] = basis.G(a, a);
      projections[a] = basis.H(a);
    }
    // Admitted in turn, most sums would be pushed out again by better ones: with the ceiling
    // the bound is tight from the start, and only the kept ones are solved.
    list.Cap(SumPairsCeiling(basis, diagonal, projections, n));
    for (int a = 0; a < n; ++a) {  // the slower rate
      for (unsigned bits = SumPairsToTry(basis.GramRow(a), diagonal, projections, a, n, basis.Data(), list.Bound());
           bits != 0; bits &= bits - 1) {
        const int b = __builtin_ctz(bits);  // the faster rate
        double x1 = 0, x2 = 0;
        if (!Solve2(basis.G(b, b), basis.G(a, b), basis.G(a, a), basis.H(b), basis.H(a), x1, x2)) continue;
        Candidate& c = list.Next();
        c.Wss = basis.Data() - x1 * basis.H(b) - x2 * basis.H(a);
        if (!list.Admits(c.Wss)) continue;
        c.Rates = {a, b, -1};
        c.Lag = 0;
        c.Params = {0, F(x1), F(basis.Rate(b)), F(x2), F(basis.Rate(a))};
        list.Add();
      }
    }
    return;
  }
  if (terms == 1) {
    for (int a = 0; a < n; ++a) {
      const double g = basis.G(a, a);
      if (!(g > 0)) continue;
      const double x = basis.H(a) / g;
      Candidate& c = list.Next();
      c.Wss = basis.Data() - x * basis.H(a);
      if (!list.Admits(c.Wss)) continue;
      c.Rates = {a, -1, -1};
      c.Lag = 0;
      c.Params = {0, F(x), F(basis.Rate(a))};
      list.Add();
    }
    return;
  }
  for (int a = 0; a < n; ++a) {    // the slower rate
    for (int b = a + 1; b < n; ++b) {  // the faster rate
      for (int d = b + 1; d < n; ++d) {  // the fastest rate
        // The 3 x 3 system over (d, b, a) by Cholesky.
        const std::array<int, 3> idx = {d, b, a};
        double m[3][3], y[3];
        bool ok = true;
        for (int r = 0; r < 3 && ok; ++r) {
          for (int s = 0; s <= r; ++s) {
            double v = basis.G(idx[r], idx[s]);
            for (int k = 0; k < s; ++k) v -= m[r][k] * m[s][k];
            if (r == s) {
              if (!(v > 1e-12 * basis.G(idx[r], idx[r]))) ok = false;
              m[r][r] = std::sqrt(std::max(v, 0.0));
            } else {
              m[r][s] = v / m[s][s];
            }
          }
        }
        if (!ok) continue;
        for (int r = 0; r < 3; ++r) {
          double v = basis.H(idx[r]);
          for (int k = 0; k < r; ++k) v -= m[r][k] * y[k];
          y[r] = v / m[r][r];
        }
        Candidate& c = list.Next();
        c.Wss = basis.Data() - (y[0] * y[0] + y[1] * y[1] + y[2] * y[2]);
        if (!list.Admits(c.Wss)) continue;
        double x[3];
        for (int r = 2; r >= 0; --r) {
          double v = y[r];
          for (int k = r + 1; k < 3; ++k) v -= m[k][r] * x[k];
          x[r] = v / m[r][r];
        }
        c.Rates = {a, b, d};
        c.Lag = 0;
        c.Params = {0, F(x[0]), F(basis.Rate(d)), F(x[1]), F(basis.Rate(b)), F(x[2]), F(basis.Rate(a))};
        list.Add();
      }
    }
  }
}

// The faster rates b > a of a one-compartment row (ka = b, k = a) whose pair the shortlist may
// admit, as bits. Each lane makes the checks of the scalar path with the same operations in
// the same order, with the bound as the row begins: the bound only falls, so the lanes pass
// every pair that the scalar path, with the bound of its turn, passes.
[[gnu::always_inline]] inline unsigned AbsorptionPairsToTry(const RateRow& gram_row,
                                                            const RateRow& diagonal,
                                                            const RateRow& projections, int a,
                                                            int n, double margin) {
  const double gaa = diagonal[a], ha = projections[a];
  RowBits bits(a + 1);
  for (int b0 = a + 1; b0 < n; b0 += kLanes) {
    Lanes gab, gbb, hb;
    Load(gab, &gram_row[b0]);
    Load(gbb, &diagonal[b0]);
    Load(hb, &projections[b0]);
    const Lanes g = gaa - 2 * gab + gbb;
    const Lanes h = ha - hb;
    const LaneMask short_of_bound = h * h < margin * g * (1 - 1e-9);
    bits.Add((g > 0) & (h > 0) & ~short_of_bound);
  }
  return bits.Bits() & ~((2u << a) - 1) & ((1u << n) - 1);
}

// The kKept-th smallest Wss of all the one-compartment pairs (k = a, ka = b > a), each as the
// scalar path computes it (the same operations in the same order, so the same value), counting
// only the pairs that the shortlist would take; infinite where there are fewer.
[[gnu::always_inline]] inline double AbsorptionPairsCeiling(const Basis& basis, const RateRow& diagonal,
                                                            const RateRow& projections, int n,
                                                            float lag_param) {
  if (!std::isfinite(lag_param)) return HUGE_VAL;
  const double data = basis.Data();
  return PairsCeiling(basis, n, [&](int a, int b0, Lanes& counted) __attribute__((always_inline)) {
    const double gaa = diagonal[a], ha = projections[a];
    Lanes gab, gbb, hb;
    Load(gab, &basis.GramRow(a)[b0]);
    Load(gbb, &diagonal[b0]);
    Load(hb, &projections[b0]);
    const Lanes g = gaa - 2 * gab + gbb;
    const Lanes h = ha - hb;
    const Lanes x = h / g;
    const Lanes wss = data - h * h / g;
    const Lanes b = Lanes{0, 1, 2, 3} + b0;
    const LaneMask taken = (g > 0) & (h > 0) & (b < n) & ((wss < 0 ? -wss : wss) < HUGE_VAL) &
                           ((x < 0 ? -x : x) < kFloatOverflow);
    counted = taken ? wss : HUGE_VAL;
  });
}

// The 2 x 2 systems of alphas b0 .. b0 + 3 in a two-compartment row (ka = k, beta = a): the
// Gram diagonal of alpha's term, the determinant and the Wss reduction times the determinant,
// with the scalar path's operations in its order.
struct AlphaLanes {
  Lanes A11, Det, Reduction;
  double A22;
};
[[gnu::always_inline]] inline AlphaLanes AlphaLanesAt(const RateRow& gram_row, const RateRow& to_ka,
                                                      const RateRow& width, const RateRow& height,
                                                      double gkk, int a, int b0) {
  const double a22 = width[a], b2 = height[a], to_beta = to_ka[a];
  Lanes a11, gab, to_alpha, b1;
  Load(a11, &width[b0]);
  Load(gab, &gram_row[b0]);
  Load(to_alpha, &to_ka[b0]);
  Load(b1, &height[b0]);
  const Lanes a12 = gab - to_alpha - to_beta + gkk;
  const Lanes det = a11 * a22 - a12 * a12;
  const Lanes reduction = a22 * b1 * b1 - 2 * a12 * b1 * b2 + a11 * b2 * b2;
  return {a11, det, reduction, a22};
}

// The alphas b > a (b != ka) of a two-compartment row (ka = k, beta = a) that the shortlist
// may admit, as bits: the lanes make the scalar path's first checks (a singular system, a Wss
// reduction short of the bound) with the same operations in the same order.
//
// regular_scale[b] is 1e-12 width[b] where width[b] > 0, else NaN: det > regular_scale a22 is
// then Solve2's test det > 1e-12 a11 a22 && a11 > 0, the same product compared.
[[gnu::always_inline]] inline unsigned AlphasToTry(const RateRow& gram_row, const RateRow& to_ka,
                                                   const RateRow& width, const RateRow& height,
                                                   const RateRow& regular_scale, double gkk, int k,
                                                   int a, int n, double margin) {
  RowBits bits(a + 1);
  for (int b0 = a + 1; b0 < n; b0 += kLanes) {
    const AlphaLanes l = AlphaLanesAt(gram_row, to_ka, width, height, gkk, a, b0);
    Lanes scale;
    Load(scale, &regular_scale[b0]);
    const LaneMask regular = l.Det > scale * l.A22;
    const LaneMask short_of_bound = (l.Det > 0) & (l.Reduction < margin * l.Det * (1 - 1e-9));
    bits.Add(regular & ~short_of_bound);
  }
  return bits.Bits() & ~((2u << a) - 1) & ~(1u << k) & ((1u << n) - 1);
}

// The Gram sums of the curves tau e^(-r tau) that do not depend on ka, with room for the last
// block of a row.
struct MergedTerms {
  RateRow Diagonal{};     // (tau e^(-r tau), e^(-r tau))
  RateRow Squares{};      // (tau e^(-r tau), tau e^(-r tau))
  RateRow Projections{};  // (tau e^(-r tau), data)
};

// The betas a != ka of the merged fits with ka = k that the shortlist may admit, as bits: the
// lanes make the scalar path's first check with the same operations in the same order.
[[gnu::always_inline]] inline unsigned MergedToTry(const MergedTerms& timed, const RateRow& timed_to_ka,
                                                   const RateRow& width, const RateRow& height, int k,
                                                   int n, double margin) {
  RowBits bits(0);
  for (int a0 = 0; a0 < n; a0 += kLanes) {
    Lanes a11, diagonal, to_ka, a22, b1, b2;
    Load(a11, &width[a0]);
    Load(diagonal, &timed.Diagonal[a0]);
    Load(to_ka, &timed_to_ka[a0]);
    Load(a22, &timed.Squares[a0]);
    Load(b1, &height[a0]);
    Load(b2, &timed.Projections[a0]);
    const Lanes a12 = diagonal - to_ka;
    const Lanes det = a11 * a22 - a12 * a12;
    const Lanes reduction = a22 * b1 * b1 - 2 * a12 * b1 * b2 + a11 * b2 * b2;
    bits.Add(~((det > 0) & (reduction < margin * det * (1 - 1e-9))));
  }
  return bits.Bits() & ~(1u << k) & ((1u << n) - 1);
}

// The terms e^(-r tau) - e^(-ka tau) of every rate r with ka = rate k: their Gram sums with
// e^(-ka tau), their Gram diagonal and their projections on the data.
[[gnu::always_inline]] inline void TermsWithKa(const Basis& basis, int k, int n, RateRow& to_ka,
                                                RateRow& width, RateRow& height) {
  const double gkk = basis.G(k, k), hk = basis.H(k);
  for (int r = 0; r < n; ++r) {
    to_ka[r] = basis.G(r, k);
    width[r] = basis.G(r, r) - 2 * to_ka[r] + gkk;
    height[r] = basis.H(r) - hk;
  }
}

// Roughly where the best two-compartment grid points lie: the (ka, beta, alpha) of the largest
// Wss reduction over every second ka and beta and every alpha, {-1, -1, -1} if none. The
// reductions are divided in lanes without care for round-off: they only choose a place. Each
// lane keeps its own best, with the place coded as one number.
[[gnu::always_inline]] inline std::array<int, 3> RoughlyBest(const Basis& basis, int n) {
  RateRow to_ka{}, width{}, height{};
  Lanes best = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  Lanes best_at = {-1, -1, -1, -1};
  for (int k = 0; k < n; k += 2) {
    TermsWithKa(basis, k, n, to_ka, width, height);
    const double gkk = basis.G(k, k);
    for (int a = 0; a < n; a += 2) {
      if (a == k) continue;
      const RateRow& gram_row = basis.GramRow(a);
      const double row_at = (k * kMaxRates + a) * kMaxRates;
      for (int b0 = (a + 1) & ~(kLanes - 1); b0 < n; b0 += kLanes) {
        const AlphaLanes l = AlphaLanesAt(gram_row, to_ka, width, height, gkk, a, b0);
        const Lanes a11 = l.A11, det = l.Det, reduction = l.Reduction;
        const double a22 = l.A22;
        const Lanes b = Lanes{0, 1, 2, 3} + b0;
        const LaneMask better = (det > 1e-12 * a11 * a22) & (a11 > 0) & (b > a) & (b != k) &
                                (b < n) & (reduction / det > best);
        best = better ? reduction / det : best;
        best_at = better ? row_at + b : best_at;
      }
    }
  }
  int lane = 0;
  for (int l = 1; l < kLanes; ++l)
    if (best[l] > best[lane]) lane = l;
  if (!(best_at[lane] >= 0)) return {-1, -1, -1};
  const int at = static_cast<int>(best_at[lane]);
  return {at / (kMaxRates * kMaxRates), at / kMaxRates % kMaxRates, at % kMaxRates};
}

// The Gram sums of the two-compartment grid points of four lanes: ka's own (Gkk), its sums with
// alpha's and beta's terms (ToAlpha, ToBeta), and the others as named.
struct PointLanes {
  Lanes Gkk, ToAlpha, ToBeta, AlphaAlpha, BetaBeta, AlphaBeta, HAlpha, HBeta, HKa;
};

// The Wss of each lane's point as the search solves it (the same operations, so the same
// values), HUGE_VAL in a lane that the search would not solve or the shortlist would not take.
[[gnu::always_inline]] inline void TwoCompartmentLanes(double data, const PointLanes& p, Lanes& wss) {
  const Lanes a11 = p.AlphaAlpha - 2 * p.ToAlpha + p.Gkk, a22 = p.BetaBeta - 2 * p.ToBeta + p.Gkk;
  const Lanes a12 = p.AlphaBeta - p.ToAlpha - p.ToBeta + p.Gkk;
  const Lanes b1 = p.HAlpha - p.HKa, b2 = p.HBeta - p.HKa;
  const Lanes det = a11 * a22 - a12 * a12;
  const Lanes x1 = (b1 * a22 - b2 * a12) / det, x2 = (a11 * b2 - a12 * b1) / det;
  wss = data - x1 * b1 - x2 * b2;
  const LaneMask taken = (det > 1e-12 * a11 * a22) & (a11 > 0) & ((wss < 0 ? -wss : wss) < HUGE_VAL) &
                         ((x1 < 0 ? -x1 : x1) < kFloatOverflow) & ((x2 < 0 ? -x2 : x2) < kFloatOverflow);
  wss = taken ? wss : HUGE_VAL;
}

// How far from the rough best, in grid steps of each rate, the ceiling's points lie.
constexpr int kCeilingReach = 1;

// The kKept-th smallest Wss of the two-compartment grid points near `at`; infinite where fewer
// are found. Three rates span the same curves whichever of them is ka, so each set of three
// rates near those of `at` gives three grid points. The fastest rate runs on to the end of the
// grid: many of the best points hold a term that has died out by the first sample, whatever
// its rate. The lanes take four fastest rates at a time (the Gram sums are symmetric, so a
// column is read as a row).
[[gnu::always_inline]] inline double CeilingAround(const Basis& basis, int n, float lag_param,
                                                   std::array<int, 3> at) {
  if (at[0] < 0 || !std::isfinite(lag_param)) return HUGE_VAL;
  for (int g = 0; g < n; ++g)
    if (!std::isfinite(F(basis.Rate(g)))) return HUGE_VAL;
  std::sort(at.begin(), at.end());
  RateRow diagonal{}, projections{};
  for (int g = 0; g < n; ++g) {
    diagonal[g] = basis.G(g, g);
    projections[g] = basis.H(g);
  }
  constexpr int kSpan = 2 * kCeilingReach + 1;
  std::array<double, 3 * kSpan * kSpan * (kMaxRates + kLanes)> found;
  int count = 0;
  const double data = basis.Data();
  auto near = [&](int centre, int from) {
    return std::pair{std::max(from, centre - kCeilingReach), std::min(n - 1, centre + kCeilingReach)};
  };
  auto keep = [&](const PointLanes& point, int r30) {
    Lanes wss;
    TwoCompartmentLanes(data, point, wss);
    const Lanes r3 = Lanes{0, 1, 2, 3} + r30;
    const Lanes counted = r3 < n ? wss : HUGE_VAL;
    __builtin_memcpy(&found[count], &counted, sizeof counted);
    count += kLanes;
  };
  for (auto [r1, r1_end] = near(at[0], 0); r1 <= r1_end; ++r1) {
    const RateRow& row1 = basis.GramRow(r1);
    for (auto [r2, r2_end] = near(at[1], r1 + 1); r2 <= r2_end; ++r2) {
      const RateRow& row2 = basis.GramRow(r2);
      const double g11 = diagonal[r1], g22 = diagonal[r2], g12 = basis.G(r1, r2), g21 = basis.G(r2, r1);
      const double h1 = projections[r1], h2 = projections[r2];
      const Lanes s11 = {g11, g11, g11, g11}, s22 = {g22, g22, g22, g22};
      const Lanes s12 = {g12, g12, g12, g12}, s21 = {g21, g21, g21, g21};
      const Lanes sh1 = {h1, h1, h1, h1}, sh2 = {h2, h2, h2, h2};
      for (int r30 = std::max(r2 + 1, at[2] - kCeilingReach); r30 < n; r30 += kLanes) {
        Lanes g33, g13, g23, h3;
        Load(g33, &diagonal[r30]);
        Load(g13, &row1[r30]);
        Load(g23, &row2[r30]);
        Load(h3, &projections[r30]);
        // (ka, beta, alpha) = (r1, r2, r3), (r2, r1, r3) and (r3, r1, r2).
        keep({s11, g13, s21, g33, s22, g23, h3, sh2, sh1}, r30);
        keep({s22, g23, s12, g33, s11, g13, h3, sh1, sh2}, r30);
        keep({g33, g23, g13, s22, s11, s12, sh2, sh1, h3}, r30);
      }
    }
  }
  return KeptCeiling(found, count);
}

// A (e^(-k tau) - e^(-ka tau)) with ka > k, or for two compartments
// A (e^(-alpha tau) - e^(-ka tau)) + B (e^(-beta tau) - e^(-ka tau)), every rate distinct.
//
// Most grid points fall short of the shortlist. A vectorised pre-check over each row picks
// the few that may not; only those are solved, in the order of the grid, with the checks
// against the bound of their turn.
FELK_SEARCH_VERSIONS
void SearchAbsorption(const Basis& basis, bool two, int lag_index, double lag, int model,
                      Shortlist& list) {
  const int n = basis.Count();
  const float lag_param = HasLagTime(model) ? F(lag) : 0.0f;
  if (!two) {
    // The Gram diagonal and the projections with room for the last block of a row.
    RateRow diagonal{}, projections{};
    for (int a = 0; a < n; ++a) {
      diagonal[a] = basis.G(a, a);
      projections[a] = basis.H(a);
    }
    // Admitted in turn while the list fills, most pairs would be pushed out again: with the
    // ceiling the bound is tight from the start.
    if (!list.Capped()) list.Cap(AbsorptionPairsCeiling(basis, diagonal, projections, n, lag_param));
    for (int a = 0; a < n; ++a) {
      const double margin = basis.Data() - list.Bound();
      for (unsigned bits = AbsorptionPairsToTry(basis.GramRow(a), diagonal, projections, a, n, margin);
           bits != 0; bits &= bits - 1) {
        const int b = __builtin_ctz(bits);
        const double g = basis.G(a, a) - 2 * basis.G(a, b) + basis.G(b, b);
        const double h = basis.H(a) - basis.H(b);
        if (!(g > 0) || !(h > 0)) continue;
        // Wss < Bound needs h^2 > (Data - Bound) g; falling short of that with a margin, the
        // point cannot be admitted, and nothing is divided.
        if (h * h < (basis.Data() - list.Bound()) * g * (1 - 1e-9)) continue;
        Candidate& c = list.Next();
        c.Wss = basis.Data() - h * h / g;
        if (!list.Admits(c.Wss)) continue;
        c.Rates = {a, b, -1};
        c.Lag = lag_index;
        c.Params = {0, F(h / g), F(basis.Rate(a)), F(basis.Rate(b)), lag_param};
        list.Add();
      }
    }
    return;
  }
  // Most of the grid points admitted while the list fills with the slowest ka would be pushed
  // out again: a ceiling from the points around the rough best spares those solves.
  if (!list.Capped()) list.Cap(CeilingAround(basis, n, lag_param, RoughlyBest(basis, n)));
  // Zero past the last rate: a lane there has no positive width and is never tried.
  RateRow to_ka{}, width{}, height{};
  // Of the merged rates: (tau e^(-r tau), e^(-ka tau)) of every r, and what does not depend on
  // ka.
  RateRow timed_to_ka{};
  MergedTerms timed;
  if (basis.Merged()) {
    for (int a = 0; a < n; ++a) {
      timed.Diagonal[a] = basis.T(a, a);
      timed.Squares[a] = basis.TT(a);
      timed.Projections[a] = basis.TH(a);
    }
  }
  RateRow regular_scale{};
  for (int k = 0; k < n; ++k) {  // ka
    const double gkk = basis.G(k, k);
    TermsWithKa(basis, k, n, to_ka, width, height);
    for (int r = 0; r < n; ++r)
      regular_scale[r] = width[r] > 0 ? 1e-12 * width[r] : std::numeric_limits<double>::quiet_NaN();
    for (int a = 0; a < n; ++a) {  // beta
      if (a == k) continue;
      const double a22 = width[a];
      const double b2 = height[a];
      // With the bound as the row begins: it only falls, and with det > 0 a point short of it
      // is short of any lower one.
      const double margin = basis.Data() - list.Bound();
      for (unsigned bits = AlphasToTry(basis.GramRow(a), to_ka, width, height, regular_scale, gkk, k, a, n, margin);
           bits != 0; bits &= bits - 1) {
        const int b = __builtin_ctz(bits);  // alpha
        const double a11 = width[b];
        const double a12 = basis.G(a, b) - to_ka[b] - to_ka[a] + gkk;
        const double b1 = height[b];
        // The Wss reduction b' A^-1 b, times det A, is compared with the bound of this turn
        // before anything is divided (with a margin for round-off).
        const double det = a11 * a22 - a12 * a12;
        if (!(det > 1e-12 * a11 * a22) || !(a11 > 0)) continue;
        const double reduction = a22 * b1 * b1 - 2 * a12 * b1 * b2 + a11 * b2 * b2;
        if (reduction < (basis.Data() - list.Bound()) * det * (1 - 1e-9)) continue;
        double x1 = 0, x2 = 0;
        if (!Solve2(a11, a12, a22, b1, b2, x1, x2)) continue;
        Candidate& c = list.Next();
        c.Wss = basis.Data() - x1 * b1 - x2 * b2;
        if (!list.Admits(c.Wss)) continue;
        c.Rates = {k, a, b};
        c.Lag = lag_index;
        c.Params = {0, F(x1), F(basis.Rate(b)), F(x2), F(basis.Rate(a)), F(basis.Rate(k)), lag_param};
        list.Add();
      }
    }
    // alpha and beta merged: C (e^(-beta tau) - e^(-ka tau)) + D tau e^(-beta tau), taken as
    // alpha = beta (1 + d) with A = -D / (beta d) and B = C - A, the same curve to first order.
    for (int a = 0; a < n; ++a) timed_to_ka[a] = basis.T(a, k);
    const double margin = basis.Data() - list.Bound();
    for (unsigned bits = MergedToTry(timed, timed_to_ka, width, height, k, n, margin); bits != 0;
         bits &= bits - 1) {
      const int a = __builtin_ctz(bits);
      const double a11 = width[a];
      const double a12 = basis.T(a, a) - basis.T(a, k);
      const double a22 = basis.TT(a);
      const double b1 = height[a], b2 = basis.TH(a);
      // The same check before anything is divided as for the distinct rates.
      const double det = a11 * a22 - a12 * a12;
      const double reduction = a22 * b1 * b1 - 2 * a12 * b1 * b2 + a11 * b2 * b2;
      if (det > 0 && reduction < (basis.Data() - list.Bound()) * det * (1 - 1e-9)) continue;
      double x1 = 0, x2 = 0;
      if (!Solve2(a11, a12, a22, b1, b2, x1, x2)) continue;
      Candidate& c = list.Next();
      c.Wss = basis.Data() - x1 * b1 - x2 * b2;
      if (!list.Admits(c.Wss)) continue;
      const double beta = basis.Rate(a);
      const double coefficient_a = -x2 / (beta * kMergedSpread);
      c.Rates = {k, a, a};
      c.Lag = lag_index;
      c.Params = {0, F(coefficient_a), F(beta * (1 + kMergedSpread)), F(x1 - coefficient_a), F(beta),
                  F(basis.Rate(k)), lag_param};
      list.Add();
    }
  }
}

}  // namespace

std::vector<ParamArray> SeparableStarts(const FitWorkspace& ws, int model, int count) {
  if (!IsLinearModel(model) || ws.PairCount < 1) return {};
  const int compartments = CompartmentsOf(model);
  const bool absorption = FitsRoute(model, kExtravascular);
  const double first = FirstPositiveTime(ws);
  const double last = ws.Times[ws.PairCount];
  if (!(first > 0) || !(last > 0)) return {};
  const double slowest = 0.1 / last, fastest = 100 / first;
  const int rates = std::clamp(static_cast<int>(std::ceil(std::log2(fastest / slowest))) + 1, 3, kMaxRates);
  Basis basis(ws, rates, slowest, FitsRoute(model, kInfusion));
  if (absorption && compartments == 2) basis.WithMergedCurves();
  Shortlist list;
  if (!absorption) {
    basis.Build(0);
    SearchSums(basis, compartments, list);
  } else if (!HasLagTime(model)) {
    basis.Build(0);
    SearchAbsorption(basis, compartments == 2, 0, 0, model, list);
  } else {
    const std::vector<double> lags = LagTimes(ws);
    for (std::size_t j = 0; j < lags.size(); ++j) {
      basis.Build(lags[j]);
      SearchAbsorption(basis, compartments == 2, static_cast<int>(j), lags[j], model, list);
      // Three terms can rise before the lag time to a concentration measured there.
      if (compartments == 2 && PositiveBefore(ws, lags[j])) {
        basis.Build(lags[j], true);
        SearchAbsorption(basis, true, kExtendedLags + static_cast<int>(j), lags[j], model, list);
      }
    }
  }
  return list.Distinct(count);
}

}  // namespace felk
