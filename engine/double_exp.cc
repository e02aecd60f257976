#include "engine/double_exp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the AVX-512 shifts' undefined pass-through for uninitialised values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace felk::double_exp {
namespace {

void LibraryExp(const double* x, double* out, int n) {
  for (int k = 0; k < n; ++k) out[k] = x[k] < -746 ? 0.0 : std::exp(x[k]);
}

enum class Steps { Library, Inline, EightLanes };

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)

// The constants and the table are those of the exp of Arm's optimized-routines (MIT licence),
// which glibc has used since 2.28. The C library's constants: 128 / ln 2, -ln 2 / 128 in two parts,
// the polynomial of e^r - 1 from r^2 on, and the shift that rounds to an integer.
constexpr double kInvLn2N = std::bit_cast<double>(std::uint64_t{0x40671547652b82fe});
constexpr double kNegLn2HiN = std::bit_cast<double>(std::uint64_t{0xbf762e42fefa0000});
constexpr double kNegLn2LoN = std::bit_cast<double>(std::uint64_t{0xbd0cf79abc9e3b3a});
constexpr double kC2 = std::bit_cast<double>(std::uint64_t{0x3fdffffffffffdbd});
constexpr double kC3 = std::bit_cast<double>(std::uint64_t{0x3fc555555555543c});
constexpr double kC4 = std::bit_cast<double>(std::uint64_t{0x3fa55555cf172b91});
constexpr double kC5 = std::bit_cast<double>(std::uint64_t{0x3f81111167a4d017});
constexpr double kShift = std::bit_cast<double>(std::uint64_t{0x4338000000000000});

// For k = 0..127: the bits of the tail t(k), then those of s(k) less k << 45, where
// 2^(k/128) = s(k) (1 + t(k)).
constexpr std::uint64_t kTable[256] = {
    0x0000000000000000, 0x3ff0000000000000, 0x3c9b3b4f1a88bf6e, 0x3feff63da9fb3335,
    0xbc7160139cd8dc5d, 0x3fefec9a3e778061, 0xbc905e7a108766d1, 0x3fefe315e86e7f85,
    0x3c8cd2523567f613, 0x3fefd9b0d3158574, 0xbc8bce8023f98efa, 0x3fefd06b29ddf6de,
    0x3c60f74e61e6c861, 0x3fefc74518759bc8, 0x3c90a3e45b33d399, 0x3fefbe3ecac6f383,
    0x3c979aa65d837b6d, 0x3fefb5586cf9890f, 0x3c8eb51a92fdeffc, 0x3fefac922b7247f7,
    0x3c3ebe3d702f9cd1, 0x3fefa3ec32d3d1a2, 0xbc6a033489906e0b, 0x3fef9b66affed31b,
    0xbc9556522a2fbd0e, 0x3fef9301d0125b51, 0xbc5080ef8c4eea55, 0x3fef8abdc06c31cc,
    0xbc91c923b9d5f416, 0x3fef829aaea92de0, 0x3c80d3e3e95c55af, 0x3fef7a98c8a58e51,
    0xbc801b15eaa59348, 0x3fef72b83c7d517b, 0xbc8f1ff055de323d, 0x3fef6af9388c8dea,
    0x3c8b898c3f1353bf, 0x3fef635beb6fcb75, 0xbc96d99c7611eb26, 0x3fef5be084045cd4,
    0x3c9aecf73e3a2f60, 0x3fef54873168b9aa, 0xbc8fe782cb86389d, 0x3fef4d5022fcd91d,
    0x3c8a6f4144a6c38d, 0x3fef463b88628cd6, 0x3c807a05b0e4047d, 0x3fef3f49917ddc96,
    0x3c968efde3a8a894, 0x3fef387a6e756238, 0x3c875e18f274487d, 0x3fef31ce4fb2a63f,
    0x3c80472b981fe7f2, 0x3fef2b4565e27cdd, 0xbc96b87b3f71085e, 0x3fef24dfe1f56381,
    0x3c82f7e16d09ab31, 0x3fef1e9df51fdee1, 0xbc3d219b1a6fbffa, 0x3fef187fd0dad990,
    0x3c8b3782720c0ab4, 0x3fef1285a6e4030b, 0x3c6e149289cecb8f, 0x3fef0cafa93e2f56,
    0x3c834d754db0abb6, 0x3fef06fe0a31b715, 0x3c864201e2ac744c, 0x3fef0170fc4cd831,
    0x3c8fdd395dd3f84a, 0x3feefc08b26416ff, 0xbc86a3803b8e5b04, 0x3feef6c55f929ff1,
    0xbc924aedcc4b5068, 0x3feef1a7373aa9cb, 0xbc9907f81b512d8e, 0x3feeecae6d05d866,
    0xbc71d1e83e9436d2, 0x3feee7db34e59ff7, 0xbc991919b3ce1b15, 0x3feee32dc313a8e5,
    0x3c859f48a72a4c6d, 0x3feedea64c123422, 0xbc9312607a28698a, 0x3feeda4504ac801c,
    0xbc58a78f4817895b, 0x3feed60a21f72e2a, 0xbc7c2c9b67499a1b, 0x3feed1f5d950a897,
    0x3c4363ed60c2ac11, 0x3feece086061892d, 0x3c9666093b0664ef, 0x3feeca41ed1d0057,
    0x3c6ecce1daa10379, 0x3feec6a2b5c13cd0, 0x3c93ff8e3f0f1230, 0x3feec32af0d7d3de,
    0x3c7690cebb7aafb0, 0x3feebfdad5362a27, 0x3c931dbdeb54e077, 0x3feebcb299fddd0d,
    0xbc8f94340071a38e, 0x3feeb9b2769d2ca7, 0xbc87deccdc93a349, 0x3feeb6daa2cf6642,
    0xbc78dec6bd0f385f, 0x3feeb42b569d4f82, 0xbc861246ec7b5cf6, 0x3feeb1a4ca5d920f,
    0x3c93350518fdd78e, 0x3feeaf4736b527da, 0x3c7b98b72f8a9b05, 0x3feead12d497c7fd,
    0x3c9063e1e21c5409, 0x3feeab07dd485429, 0x3c34c7855019c6ea, 0x3feea9268a5946b7,
    0x3c9432e62b64c035, 0x3feea76f15ad2148, 0xbc8ce44a6199769f, 0x3feea5e1b976dc09,
    0xbc8c33c53bef4da8, 0x3feea47eb03a5585, 0xbc845378892be9ae, 0x3feea34634ccc320,
    0xbc93cedd78565858, 0x3feea23882552225, 0x3c5710aa807e1964, 0x3feea155d44ca973,
    0xbc93b3efbf5e2228, 0x3feea09e667f3bcd, 0xbc6a12ad8734b982, 0x3feea012750bdabf,
    0xbc6367efb86da9ee, 0x3fee9fb23c651a2f, 0xbc80dc3d54e08851, 0x3fee9f7df9519484,
    0xbc781f647e5a3ecf, 0x3fee9f75e8ec5f74, 0xbc86ee4ac08b7db0, 0x3fee9f9a48a58174,
    0xbc8619321e55e68a, 0x3fee9feb564267c9, 0x3c909ccb5e09d4d3, 0x3feea0694fde5d3f,
    0xbc7b32dcb94da51d, 0x3feea11473eb0187, 0x3c94ecfd5467c06b, 0x3feea1ed0130c132,
    0x3c65ebe1abd66c55, 0x3feea2f336cf4e62, 0xbc88a1c52fb3cf42, 0x3feea427543e1a12,
    0xbc9369b6f13b3734, 0x3feea589994cce13, 0xbc805e843a19ff1e, 0x3feea71a4623c7ad,
    0xbc94d450d872576e, 0x3feea8d99b4492ed, 0x3c90ad675b0e8a00, 0x3feeaac7d98a6699,
    0x3c8db72fc1f0eab4, 0x3feeace5422aa0db, 0xbc65b6609cc5e7ff, 0x3feeaf3216b5448c,
    0x3c7bf68359f35f44, 0x3feeb1ae99157736, 0xbc93091fa71e3d83, 0x3feeb45b0b91ffc6,
    0xbc5da9b88b6c1e29, 0x3feeb737b0cdc5e5, 0xbc6c23f97c90b959, 0x3feeba44cbc8520f,
    0xbc92434322f4f9aa, 0x3feebd829fde4e50, 0xbc85ca6cd7668e4b, 0x3feec0f170ca07ba,
    0x3c71affc2b91ce27, 0x3feec49182a3f090, 0x3c6dd235e10a73bb, 0x3feec86319e32323,
    0xbc87c50422622263, 0x3feecc667b5de565, 0x3c8b1c86e3e231d5, 0x3feed09bec4a2d33,
    0xbc91bbd1d3bcbb15, 0x3feed503b23e255d, 0x3c90cc319cee31d2, 0x3feed99e1330b358,
    0x3c8469846e735ab3, 0x3feede6b5579fdbf, 0xbc82dfcd978e9db4, 0x3feee36bbfd3f37a,
    0x3c8c1a7792cb3387, 0x3feee89f995ad3ad, 0xbc907b8f4ad1d9fa, 0x3feeee07298db666,
    0xbc55c3d956dcaeba, 0x3feef3a2b84f15fb, 0xbc90a40e3da6f640, 0x3feef9728de5593a,
    0xbc68d6f438ad9334, 0x3feeff76f2fb5e47, 0xbc91eee26b588a35, 0x3fef05b030a1064a,
    0x3c74ffd70a5fddcd, 0x3fef0c1e904bc1d2, 0xbc91bdfbfa9298ac, 0x3fef12c25bd71e09,
    0x3c736eae30af0cb3, 0x3fef199bdd85529c, 0x3c8ee3325c9ffd94, 0x3fef20ab5fffd07a,
    0x3c84e08fd10959ac, 0x3fef27f12e57d14b, 0x3c63cdaf384e1a67, 0x3fef2f6d9406e7b5,
    0x3c676b2c6c921968, 0x3fef3720dcef9069, 0xbc808a1883ccb5d2, 0x3fef3f0b555dc3fa,
    0xbc8fad5d3ffffa6f, 0x3fef472d4a07897c, 0xbc900dae3875a949, 0x3fef4f87080d89f2,
    0x3c74a385a63d07a7, 0x3fef5818dcfba487, 0xbc82919e2040220f, 0x3fef60e316c98398,
    0x3c8e5a50d5c192ac, 0x3fef69e603db3285, 0x3c843a59ac016b4b, 0x3fef7321f301b460,
    0xbc82d52107b43e1f, 0x3fef7c97337b9b5f, 0xbc892ab93b470dc9, 0x3fef864614f5a129,
    0x3c74b604603a88d3, 0x3fef902ee78b3ff6, 0x3c83c5ec519d7271, 0x3fef9a51fbc74c83,
    0xbc8ff7128fd391f0, 0x3fefa4afa2a490da, 0xbc8dae98e223747d, 0x3fefaf482d8e67f1,
    0x3c8ec3bc41aa2008, 0x3fefba1bee615a27, 0x3c842b94c3a9eb32, 0x3fefc52b376bba97,
    0x3c8a64a931d185ee, 0x3fefd0765b6e4540, 0xbc8e37bae43be3ed, 0x3fefdbfdad9cbe14,
    0x3c77893b4d91cd9d, 0x3fefe7c1819e90d8, 0x3c5305c14160cc89, 0x3feff3c22b8f71f1,
};

// One argument with |x| in [2^-54, 512): x = k ln2 / 128 + r, e^x = 2^(k/128) e^r. Every
// fused multiply-add stands where the library has one, every other step is a single rounding.
__attribute__((target("avx2,fma"))) inline double MainRange(double x) {
  double kd = __builtin_fma(x, kInvLn2N, kShift);
  const std::uint64_t ki = std::bit_cast<std::uint64_t>(kd);
  kd -= kShift;
  double r = __builtin_fma(kd, kNegLn2HiN, x);
  r = __builtin_fma(kd, kNegLn2LoN, r);
  const std::uint64_t index = 2 * (ki % 128);
  const std::uint64_t top = ki << 45;
  const double tail = std::bit_cast<double>(kTable[index]);
  const double scale = std::bit_cast<double>(kTable[index + 1] + top);
  const double r2 = r * r;
  const double low = __builtin_fma(r, kC3, kC2);
  const double high = __builtin_fma(r, kC5, kC4);
  const double tmp = __builtin_fma(r2 * r2, high, __builtin_fma(low, r2, tail + r));
  return __builtin_fma(scale, tmp, scale);
}

__attribute__((target("avx2,fma"))) void InlineExp(const double* x, double* out, int n) {
  for (int k = 0; k < n; ++k) {
    const double v = x[k];
    const auto top = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(v) >> 52) & 0x7ffu;
    // Outside [2^-54, 512) in magnitude (and NaN, infinities) the library's own special steps.
    if (top - 0x3c9u > 0x3eu) {
      out[k] = v < -746 ? 0.0 : std::exp(v);
    } else {
      out[k] = MainRange(v);
    }
  }
}

// The table's entries k of eight lanes: t(k) into tail, the bits of s(k) less k << 45 into
// scale_bits. Each lane's pair is one 16-byte load (on these processors cheaper than two
// gathers), the eight pairs then parted into the two registers.
__attribute__((target("avx512f"))) inline void TableEntries(__m512i k, __m512d& tail,
                                                            __m512i& scale_bits) {
  const __m512i offsets = _mm512_slli_epi64(k, 4);
  std::array<std::uint64_t, 8> offset;
  for (int quarter = 0; quarter < 4; ++quarter) {
    __m128i pair;
    switch (quarter) {  // the lane of the extract is a constant
      case 0: pair = _mm512_extracti32x4_epi32(offsets, 0); break;
      case 1: pair = _mm512_extracti32x4_epi32(offsets, 1); break;
      case 2: pair = _mm512_extracti32x4_epi32(offsets, 2); break;
      default: pair = _mm512_extracti32x4_epi32(offsets, 3); break;
    }
    offset[2 * quarter] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(pair));
    offset[2 * quarter + 1] =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(pair, pair)));
  }
  const auto entry = [&](int lane) {
    return _mm_loadu_ps(
        reinterpret_cast<const float*>(reinterpret_cast<const char*>(kTable) + offset[lane]));
  };
  __m512 lanes_0_3 = _mm512_castps128_ps512(entry(0));
  lanes_0_3 = _mm512_insertf32x4(lanes_0_3, entry(1), 1);
  lanes_0_3 = _mm512_insertf32x4(lanes_0_3, entry(2), 2);
  lanes_0_3 = _mm512_insertf32x4(lanes_0_3, entry(3), 3);
  __m512 lanes_4_7 = _mm512_castps128_ps512(entry(4));
  lanes_4_7 = _mm512_insertf32x4(lanes_4_7, entry(5), 1);
  lanes_4_7 = _mm512_insertf32x4(lanes_4_7, entry(6), 2);
  lanes_4_7 = _mm512_insertf32x4(lanes_4_7, entry(7), 3);
  const __m512i low = _mm512_castps_si512(lanes_0_3), high = _mm512_castps_si512(lanes_4_7);
  tail = _mm512_castsi512_pd(
      _mm512_permutex2var_epi64(low, _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), high));
  scale_bits = _mm512_permutex2var_epi64(low, _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15), high);
}

// The same steps for eight arguments at once, in the lanes of AVX-512 registers: each lane
// takes exactly the scalar operations above, its table entries loaded per lane. Outside the
// main range each lane has the value LibraryExp gives.
__attribute__((target("avx512f"))) void EightLanesExp(const double* x, double* out, int n) {
  const __m512d inv_ln2_n = _mm512_set1_pd(kInvLn2N);
  const __m512d neg_ln2_hi_n = _mm512_set1_pd(kNegLn2HiN);
  const __m512d neg_ln2_lo_n = _mm512_set1_pd(kNegLn2LoN);
  const __m512d c2 = _mm512_set1_pd(kC2), c3 = _mm512_set1_pd(kC3);
  const __m512d c4 = _mm512_set1_pd(kC4), c5 = _mm512_set1_pd(kC5);
  const __m512d shift = _mm512_set1_pd(kShift);
  const __m512i exponent_mask = _mm512_set1_epi64(0x7ff);
  const __m512i range_low = _mm512_set1_epi64(0x3c9), range_width = _mm512_set1_epi64(0x3e);
  const __m512i index_mask = _mm512_set1_epi64(127);
  for (int k = 0; k < n; k += 8) {
    const int left = n - k;
    const __mmask8 lanes = left >= 8 ? __mmask8(0xff) : __mmask8((1u << left) - 1);
    const __m512d v = _mm512_maskz_loadu_pd(lanes, x + k);
    const __m512i top =
        _mm512_and_epi64(_mm512_srli_epi64(_mm512_castpd_si512(v), 52), exponent_mask);
    __mmask8 outside =
        _mm512_mask_cmpgt_epu64_mask(lanes, _mm512_sub_epi64(top, range_low), range_width);
    __m512d kd = _mm512_fmadd_pd(v, inv_ln2_n, shift);
    const __m512i ki = _mm512_castpd_si512(kd);
    kd = _mm512_sub_pd(kd, shift);
    __m512d r = _mm512_fmadd_pd(kd, neg_ln2_hi_n, v);
    r = _mm512_fmadd_pd(kd, neg_ln2_lo_n, r);
    const __m512i scale_top = _mm512_slli_epi64(ki, 45);
    __m512d tail;
    __m512i scale_bits;
    TableEntries(_mm512_and_epi64(ki, index_mask), tail, scale_bits);
    const __m512i scale_sum = _mm512_add_epi64(scale_bits, scale_top);
    const __m512d scale = _mm512_castsi512_pd(scale_sum);
    const __m512d r2 = _mm512_mul_pd(r, r);
    const __m512d low = _mm512_fmadd_pd(r, c3, c2);
    const __m512d high = _mm512_fmadd_pd(r, c5, c4);
    const __m512d tmp = _mm512_fmadd_pd(_mm512_mul_pd(r2, r2), high,
                                        _mm512_fmadd_pd(low, r2, _mm512_add_pd(tail, r)));
    __m512d value = _mm512_fmadd_pd(scale, tmp, scale);
    // Outside the main range: below -746 the value is 0 (the fits' grid tries rates far too
    // fast for the data); below 2^-54 in magnitude (0 among them, as at the lag time itself)
    // the library's value is 1 + x.
    const __mmask8 zero = _mm512_mask_cmp_pd_mask(outside, v, _mm512_set1_pd(-746), _CMP_LT_OQ);
    value = _mm512_mask_mov_pd(value, zero, _mm512_setzero_pd());
    const __mmask8 tiny = _mm512_mask_cmplt_epu64_mask(outside, top, range_low);
    value = _mm512_mask_add_pd(value, tiny, _mm512_set1_pd(1.0), v);
    outside &= static_cast<__mmask8>(~(zero | tiny));
    if (outside == 0) {
      _mm512_mask_storeu_pd(out + k, lanes, value);
      continue;
    }
    // From -746 to -512 (the fast rates of the fits' grid at the last samples) the library's
    // special case, in its own steps: 2^(k/128) taken 2^1022 times larger, so that it stays a
    // normal number, the result scaled back by 2^-1022; below 2^-1022 rounded first to the
    // precision it keeps there.
    const __mmask8 scaled = _mm512_mask_cmp_pd_mask(
        _mm512_mask_cmpeq_epu64_mask(outside, top, _mm512_set1_epi64(0x408)), v,
        _mm512_setzero_pd(), _CMP_LT_OQ);
    if (scaled != 0) {
      const __m512d one = _mm512_set1_pd(1.0);
      const __m512d raised =
          _mm512_castsi512_pd(_mm512_add_epi64(scale_sum, _mm512_set1_epi64(1022ll << 52)));
      const __m512d product = _mm512_mul_pd(raised, tmp);
      __m512d y = _mm512_add_pd(raised, product);
      const __mmask8 subnormal = _mm512_mask_cmp_pd_mask(scaled, y, one, _CMP_LT_OQ);
      const __m512d hi = _mm512_add_pd(one, y);
      __m512d lo = _mm512_add_pd(_mm512_sub_pd(raised, y), product);
      lo = _mm512_add_pd(_mm512_add_pd(_mm512_sub_pd(one, hi), y), lo);
      y = _mm512_mask_sub_pd(y, subnormal, _mm512_add_pd(hi, lo), one);
      value = _mm512_mask_mul_pd(value, scaled, _mm512_set1_pd(0x1p-1022), y);
      outside &= static_cast<__mmask8>(~scaled);
    }
    _mm512_mask_storeu_pd(out + k, lanes, value);
    if (outside == 0) continue;
    // The rest (above 512, NaN) comes from the library. out may be x: the arguments are read
    // back from the register, not from x.
    alignas(64) double arguments[8];
    _mm512_store_pd(arguments, v);
    for (int lane = 0; lane < 8; ++lane)
      if ((outside >> lane) & 1) LibraryExp(&arguments[lane], &out[k + lane], 1);
  }
}

// The inline steps agree with this machine's library on a spread of arguments over the fits'
// range and the edges of the main range. Another C library (or another version of its exp)
// fails this at once, and then every value comes from the library itself: the fits never
// depend on which way an exponential was taken. The eight-lane steps are held to the same
// spread, with arguments outside the main range among it, in blocks of every length.
constexpr int kSpread = 512;
constexpr int kSpreadEdges = 21;
using Spread = std::array<double, kSpread + kSpreadEdges>;

Spread SpreadOfArguments() {
  Spread x = {0x1p-54, -0x1p-54, 511.99, -511.99, -708.4, 1e-3, 0.0, -746.5, 800.0, -0x1p-60,
              std::numeric_limits<double>::quiet_NaN(), -512.0, -600.25, -708.3963, -708.3965,
              -709.5, -740.0, -745.13, -745.1332,
              // Two whose scaled value a fused multiply-add would round the other way.
              -0x1.2858866dfd76fp+9, -0x1.35a068a21c7fbp+9};
  for (int k = 0; k < kSpread; ++k)
    x[kSpreadEdges + k] = -745.0 + 765.0 * k / (kSpread - 1) + 1e-7 * k;
  return x;
}

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

__attribute__((target("avx2,fma"))) bool AgreesWithLibrary() {
  for (const double v : SpreadOfArguments()) {
    if (!(std::fabs(v) >= 0x1p-54 && std::fabs(v) < 512)) continue;
    double inline_value;
    InlineExp(&v, &inline_value, 1);
    if (!SameBits(inline_value, std::exp(v))) return false;
  }
  return true;
}

__attribute__((target("avx512f"))) bool EightLanesAgree() {
  const Spread x = SpreadOfArguments();
  Spread expected, got;
  LibraryExp(x.data(), expected.data(), static_cast<int>(x.size()));
  // Blocks of 1 to 17 arguments, so that every lane and every partial block is taken.
  for (std::size_t k = 0, length = 1; k < x.size(); k += length, length = length % 17 + 1) {
    const int n = static_cast<int>(std::min(length, x.size() - k));
    EightLanesExp(&x[k], &got[k], n);
  }
  for (std::size_t k = 0; k < x.size(); ++k)
    if (!SameBits(got[k], expected[k])) return false;
  return true;
}

// The library takes the steps above when the processor has FMA and AVX2; eight at once where
// it has AVX-512 as well.
const Steps kSteps = [] {
  __builtin_cpu_init();
  const int saved_errno = errno;  // the library's overflow in the spread sets it
  const auto steps = [] {
    if (!__builtin_cpu_supports("fma") || !__builtin_cpu_supports("avx2") || !AgreesWithLibrary())
      return Steps::Library;
    if (__builtin_cpu_supports("avx512f") && EightLanesAgree()) return Steps::EightLanes;
    return Steps::Inline;
  }();
  errno = saved_errno;
  return steps;
}();

#else

const Steps kSteps = Steps::Library;
void InlineExp(const double* x, double* out, int n) { LibraryExp(x, out, n); }
void EightLanesExp(const double* x, double* out, int n) { LibraryExp(x, out, n); }

#endif

}  // namespace

void ExpEach(const double* x, double* out, int n) {
  switch (kSteps) {
    case Steps::EightLanes: EightLanesExp(x, out, n); break;
    case Steps::Inline: InlineExp(x, out, n); break;
    case Steps::Library: LibraryExp(x, out, n); break;
  }
}

bool InlineSteps() { return kSteps != Steps::Library; }

bool EightLanes() { return kSteps == Steps::EightLanes; }

}  // namespace felk::double_exp
