/*
 * Splits the 2^32 bit patterns into blocks of 4096 shared out among threads. Each thread runs the
 * inline function on a whole block, then compares value by value with the library function. The
 * threads share one Tally: an atomic count, and a lock that keeps printed lines whole.
 */
#include "devtools/every_float_check.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace felk::devtools {
namespace {

// Held in 64 bits, since 2^32 itself does not fit in 32.
constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
constexpr int kBlock = 4096;

struct Tally {
  std::atomic<std::uint64_t> Differing{0};
  std::mutex PrintLock;
};

// Thread `part` of `parts` takes every parts-th block of bit patterns.
void CheckPart(const FloatFunction& function, Tally& tally, int part, int parts) {
  std::vector<float> x(kBlock), got(kBlock);
  // With 4 threads, part 1 starts at 4096, then 20480. 2^32 is a multiple of kBlock, so start + k
  // stays within 32 bits.
  for (std::uint64_t start = std::uint64_t(part) * kBlock; start < kPatterns;
       start += std::uint64_t(parts) * kBlock) {
    for (int k = 0; k < kBlock; ++k) x[k] = std::bit_cast<float>(static_cast<std::uint32_t>(start + k));
    function.Each(x.data(), got.data(), kBlock);
    for (int k = 0; k < kBlock; ++k) {
      const float expected = function.Library(x[k]);
      // Compared as bits: as floats, a NaN would differ from itself and -0 would equal +0.
      if (std::bit_cast<std::uint32_t>(got[k]) == std::bit_cast<std::uint32_t>(expected)) continue;
      // fetch_add returns the count before adding, so 0 to 9 print: ten lines over all threads.
      if (tally.Differing.fetch_add(1) < 10) {
        const std::lock_guard<std::mutex> hold(tally.PrintLock);
        std::printf("%08x %a: %a, the library %a\n", static_cast<unsigned>(start + k), x[k], got[k],
                    expected);
      }
    }
  }
}

}  // namespace

int CheckEveryFloat(const FloatFunction& function, int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
  // atoi gives 0 for text without a number, which is refused here too.
  if (threads < 1 || threads > 64) {
    std::fprintf(stderr, "usage: %s [THREADS 1-64]\n", function.Program);
    return 2;
  }
  Tally tally;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int part = 0; part < threads; ++part)
    pool.emplace_back(CheckPart, std::cref(function), std::ref(tally), part, threads);
  // The threads hold references to tally, so they must end before it is read or destroyed.
  for (std::thread& t : pool) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t differing = tally.Differing.load();
  std::printf("%llu of %llu float arguments differ (%s), %.1f s on %d threads\n",
              static_cast<unsigned long long>(differing), static_cast<unsigned long long>(kPatterns),
              function.InlineSteps() ? "inline steps" : "the library's own", seconds, threads);
  return differing == 0 ? 0 : 1;
}

}  // namespace felk::devtools
