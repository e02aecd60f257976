// Compares float_log::LogEach with the C library's logf on every one of the 2^32 float bit
// patterns, bit for bit, NaN payloads included. Prints the count that differ (and the first
// few), whether the inline steps ran, and the seconds taken; exits with 1 when any differ. Not a
// test: it takes a few seconds on several cores.
//   build/bin/felk_float_log_check [THREADS]      (default: 4)
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/float_log.h"

namespace {

constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
constexpr int kBlock = 4096;

std::atomic<std::uint64_t> differing{0};
std::mutex print_lock;

// Thread `part` of `parts` takes every parts-th block of bit patterns.
void CheckPart(int part, int parts) {
  std::vector<float> x(kBlock), got(kBlock);
  for (std::uint64_t start = std::uint64_t(part) * kBlock; start < kPatterns;
       start += std::uint64_t(parts) * kBlock) {
    for (int k = 0; k < kBlock; ++k)
      x[k] = std::bit_cast<float>(static_cast<std::uint32_t>(start + k));
    felk::float_log::LogEach(x.data(), got.data(), kBlock);
    for (int k = 0; k < kBlock; ++k) {
      const float expected = std::log(x[k]);
      if (std::bit_cast<std::uint32_t>(got[k]) == std::bit_cast<std::uint32_t>(expected)) continue;
      if (differing.fetch_add(1) < 10) {
        const std::lock_guard<std::mutex> hold(print_lock);
        std::printf("%08x %a: %a, the library %a\n", static_cast<unsigned>(start + k), x[k], got[k],
                    expected);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
  if (threads < 1 || threads > 64) {
    std::fprintf(stderr, "usage: felk_float_log_check [THREADS 1-64]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int part = 0; part < threads; ++part) pool.emplace_back(CheckPart, part, threads);
  for (std::thread& t : pool) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "%llu of %llu float arguments differ (%s), %.1f s on %d threads\n",
      static_cast<unsigned long long>(differing.load()), static_cast<unsigned long long>(kPatterns),
      felk::float_log::InlineSteps() ? "inline steps" : "the library's own", seconds, threads);
  return differing.load() == 0 ? 0 : 1;
}
