// make_tables: writes src/runtime/real_tables.inc, the constants of the real
// logarithm and two-argument arctangent, from MPFR at 400 bits.
//
//   make_tables > src/runtime/real_tables.inc
//
// Every constant is a sum of three doubles, each the rounded remainder of the
// one before (about 159 significant bits), except where a comment says
// otherwise. The program also checks that every reduction factor of the
// logarithm keeps m * r - 1 exactly representable and below 2^-8 in
// magnitude, and stops with a message if one does not.
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr mpfr_prec_t kBits = 400;

// The first logarithm table entry that belongs to the halved significand:
// 1 + 106/256 is just above sqrt(2). Written into the table file, which is
// the library's only definition of it.
constexpr int kHalveFrom = 106;

void print_triple(const char* indent, mpfr_t v, const char* end) {
  mpfr_t rest;
  mpfr_init2(rest, kBits);
  mpfr_set(rest, v, MPFR_RNDN);
  double part[3];
  for (double& p : part) {
    p = mpfr_get_d(rest, MPFR_RNDN) + 0.0;
    mpfr_sub_d(rest, rest, p, MPFR_RNDN);
  }
  std::printf("%s{%a, %a, %a}%s\n", indent, part[0], part[1], part[2], end);
  mpfr_clear(rest);
}

// The first `bits` significant bits of v (truncated), as a double, and v
// minus it left in v.
double take_bits(mpfr_t v, int bits) {
  mpfr_t head;
  mpfr_init2(head, bits);
  mpfr_set(head, v, MPFR_RNDZ);
  const double d = mpfr_get_d(head, MPFR_RNDN);
  mpfr_sub_d(v, v, d, MPFR_RNDN);
  mpfr_clear(head);
  return d;
}

// Largest |m r - 1| over the significands m of [lo, hi) (hi excluded, so
// both ends suffice: the expression is monotonic in m), whether every such
// value is a multiple of a unit that keeps it within 53 bits, and, where the
// first part of -ln r is not 0, whether it is larger than every such value,
// as the fast path's first exact sum (e ln 2 - ln r) + (m r - 1) assumes.
void check_reduction(int j, double lo, double hi, double r, double m_ulp, double minus_log_r) {
  mpfr_t t, worst;
  mpfr_inits2(kBits, t, worst, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(worst, 0.0, MPFR_RNDN);
  const double ends[2] = {lo, std::nextafter(hi, 0.0)};
  for (double m : ends) {
    mpfr_set_d(t, m, MPFR_RNDN);
    mpfr_mul_d(t, t, r, MPFR_RNDN);
    mpfr_sub_ui(t, t, 1, MPFR_RNDN);
    mpfr_abs(t, t, MPFR_RNDN);
    if (mpfr_cmp(t, worst) > 0) mpfr_set(worst, t, MPFR_RNDN);
  }
  // m is a multiple of m_ulp and r of 2^-k (k its last bit): m r - 1 is a
  // multiple of m_ulp * 2^-k, and below 2^53 such units it is a double.
  int k = 0;
  while (std::ldexp(r, k) != std::floor(std::ldexp(r, k))) ++k;
  const double unit = m_ulp * std::ldexp(1.0, -k);
  mpfr_div_d(t, worst, unit, MPFR_RNDN);
  const bool sum_in_order = minus_log_r == 0.0 || mpfr_cmp_d(worst, std::fabs(minus_log_r)) < 0;
  if (mpfr_cmp_d(worst, 0x1p-8) >= 0 || mpfr_cmp_d(t, 0x1p53) >= 0 || !sum_in_order) {
    std::fprintf(stderr, "make_tables: entry %d: r = %a leaves |m r - 1| up to %g\n", j, r,
                 mpfr_get_d(worst, MPFR_RNDU));
    std::exit(1);
  }
  mpfr_clears(t, worst, static_cast<mpfr_ptr>(nullptr));
}

}  // namespace

int main() {
  mpfr_t v, ln2;
  mpfr_inits2(kBits, v, ln2, static_cast<mpfr_ptr>(nullptr));
  mpfr_const_log2(ln2, MPFR_RNDN);

  std::printf("// The constants of the real logarithm and two-argument arctangent.\n");
  std::printf("// Written by tools/rounding/make_tables from MPFR; do not edit.\n\n");

  // ln 2 in four parts: the first two of 42 bits, so that e times each is
  // exact for every exponent |e| <= 1075, then two of 53 bits.
  mpfr_set(v, ln2, MPFR_RNDN);
  const double h = take_bits(v, 42);
  const double m = take_bits(v, 42);
  const double l = take_bits(v, 53);
  const double l2 = mpfr_get_d(v, MPFR_RNDN);
  std::printf("// ln 2 = kLn2[0] + kLn2[1] + kLn2[2] + kLn2[3]; the first two have 42 bits.\n");
  std::printf("constexpr double kLn2[4] = {%a, %a, %a, %a};\n\n", h, m, l, l2);

  std::printf("// The significands M of [1, 2) rounded to j / 256 from j = kHalveFrom on\n");
  std::printf("// (1 + %d/256 is just above sqrt 2) are halved, and the exponent grows by\n",
              kHalveFrom);
  std::printf("// one.\n");
  std::printf("constexpr int kHalveFrom = %d;\n\n", kHalveFrom);

  // Logarithm reduction: the significand M in [1, 2) is rounded to j / 256;
  // from kHalveFrom on, m = M / 2 and the exponent grows by one. r_j is a
  // short multiple of 2^-9 (2^-8 for the halved significands, whose last
  // bit is 2^-53) near 1 / c, so that m r - 1 is exact; entries 0, 255 and
  // 256 are 1, so that near x = 1 the reduced argument is x - 1 itself. The
  // entries are stored from j = kHalveFrom on, as the bits of x minus those
  // of (1 + (kHalveFrom - 1/2) / 256) / 2 index them: entry i holds
  // j = (i + kHalveFrom) mod 256, so that entry 256 - kHalveFrom holds both
  // j = 0 and j = 256.
  std::printf("// Logarithm reduction: entry i for the significand rounded to j / 256,\n");
  std::printf("// j = (i + %d) mod 256 (j = 0 and 256 share an entry): the factor r of\n",
              kHalveFrom);
  std::printf("// m (m = M / 2 from j = %d on; m r - 1 is exact and below 2^-8) and\n", kHalveFrom);
  std::printf("// -ln r, its first part a multiple of 2^-42.\n");
  std::printf("constexpr LogEntry kLogTable[256] = {\n");
  for (int i = 0; i < 256; ++i) {
    const int j = (i + kHalveFrom) % 256;
    const bool halved = j >= kHalveFrom;
    const double c = (1.0 + j / 256.0) * (halved ? 0.5 : 1.0);
    const double step = halved ? 0x1p-8 : 0x1p-9;
    double r = std::nearbyint(1.0 / c / step) * step;
    // Just below 1 (j = 255: m in [1 - 3/1024, 1 - 1/1024)) the nearest
    // factor, 1 + 1/256, would leave z up to three times ln x, the two terms
    // cancelling; r = 1 keeps z = m - 1 = about ln x there too.
    if (j == 0 || j == 255) r = 1.0;
    mpfr_set_d(v, r, MPFR_RNDN);
    mpfr_log(v, v, MPFR_RNDN);
    mpfr_neg(v, v, MPFR_RNDN);
    mpfr_t tail;
    mpfr_init2(tail, kBits);
    mpfr_set(tail, v, MPFR_RNDN);
    // The first part is a multiple of 2^-42, like e kLn2[0]: their sum is
    // then exact (below 2^10, so at most 52 bits).
    double part[3];
    for (int k = 0; k < 3; ++k) {
      double p = mpfr_get_d(tail, MPFR_RNDN);
      if (k == 0) p = std::nearbyint(p * 0x1p42) * 0x1p-42;
      part[k] = p + 0.0;  // + 0.0: ln 1 is +0, not -0
      mpfr_sub_d(tail, tail, part[k], MPFR_RNDN);
    }
    mpfr_clear(tail);
    if (j == 0) {
      check_reduction(j, 1.0, 1.0 + 0.5 / 256.0, r, 0x1p-52, part[0]);
      check_reduction(256, 1.0 - 0.25 / 256.0, 1.0, r, 0x1p-53, part[0]);
    } else {
      const double scale = halved ? 0.5 : 1.0;
      check_reduction(j, (1.0 + (j - 0.5) / 256.0) * scale, (1.0 + (j + 0.5) / 256.0) * scale, r,
                      halved ? 0x1p-53 : 0x1p-52, part[0]);
    }
    std::printf("    {%a, {%a, %a, %a}},\n", r, part[0], part[1], part[2]);
  }
  std::printf("};\n\n");

  // ln(1 + z) = sum of (-1)^(k+1) z^k / k.
  std::printf("// ln(1 + z) = sum over k >= 1 of kLog1pCoeff[k - 1] z^k, (-1)^(k+1) / k.\n");
  std::printf("constexpr Triple kLog1pCoeff[20] = {\n");
  for (int k = 1; k <= 20; ++k) {
    mpfr_set_si(v, (k % 2) ? 1 : -1, MPFR_RNDN);
    mpfr_div_si(v, v, k, MPFR_RNDN);
    print_triple("    ", v, ",");
  }
  std::printf("};\n\n");

  // atan(j / 64).
  std::printf("// atan(j / 64), j = 0..64.\n");
  std::printf("constexpr Triple kAtanTable[65] = {\n");
  for (int j = 0; j <= 64; ++j) {
    mpfr_set_si(v, j, MPFR_RNDN);
    mpfr_div_si(v, v, 64, MPFR_RNDN);
    mpfr_atan(v, v, MPFR_RNDN);
    print_triple("    ", v, ",");
  }
  std::printf("};\n\n");

  // atan u = sum of (-1)^k u^(2k+1) / (2k+1).
  std::printf("// atan u = sum over k >= 0 of kAtanCoeff[k] u^(2k+1), (-1)^k / (2k+1).\n");
  std::printf("constexpr Triple kAtanCoeff[12] = {\n");
  for (int k = 0; k < 12; ++k) {
    mpfr_set_si(v, (k % 2) ? -1 : 1, MPFR_RNDN);
    mpfr_div_si(v, v, 2 * k + 1, MPFR_RNDN);
    print_triple("    ", v, ",");
  }
  std::printf("};\n\n");

  mpfr_const_pi(v, MPFR_RNDN);
  std::printf("// pi.\n");
  std::printf("constexpr Triple kPi =\n");
  print_triple("    ", v, ";");
  std::printf("\n");
  mpfr_clears(v, ln2, static_cast<mpfr_ptr>(nullptr));
  return 0;
}
