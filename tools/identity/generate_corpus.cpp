// generate_corpus: the input lines of the cross-platform identity check.
//
//   generate_corpus [COUNT [SEED]]            (defaults 1000000 and 20261212)
//   generate_corpus --ending [COUNT [SEED]]   (defaults 3000 and 20261213)
//
// Prints COUNT lines "FUNCTION A B [BASE]" for the command-line host cxfun
// and the Windows line host, each number as a C99 hexadecimal float (or inf,
// -inf, nan), so that every platform reads exactly the same doubles. The
// lines cover all ten functions over every region their formulas tell apart:
// the series region near 0, moderate and large moduli, the axes and the
// branch cuts, the neighbourhoods of 1 and of the singular points, subnormal
// and huge parts, and, for the four direct functions, infinite and NaN
// parts. No line ends the process: the inverse functions get no NaN or
// infinite part, no modulus beyond the largest double, and the arctangent
// and the inverse hyperbolic tangent stay away from +-i and +-1; the bases
// of log are positive.
//
// With --ending it prints the ending corpus instead: mostly lines on which
// the single call ends the process (NaN and infinite parts for the six
// inverse functions, quiet and signalling NaNs with payloads among them; z
// in the band around +-i for the arctangent and around +-1 for the inverse
// hyperbolic tangent; moduli beyond the largest double; log bases 0, -0,
// negative, -inf and NaN), mixed with lines that return, with or without a
// warning. A NaN other than the default one is written "nan(0xP)" or
// "snan(0xP)" with its payload P (corpus_line.h).
//
// The random numbers come from the samples' fixed generator (splitmix64),
// mapped to doubles by bit arithmetic, never through the standard library's
// distributions, whose results differ between implementations.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "samples.h"

namespace {

// The samples' fixed generator with the draws the corpus needs.
class Random {
 public:
  explicit Random(std::uint64_t seed) : sampler_(seed) {}

  std::uint64_t next() { return sampler_.next(); }

  // A whole number in [0, n).
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

  bool coin() { return (next() & 1u) != 0; }

 private:
  cxfun::sampling::Sampler sampler_;
};

double from_bits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A normal double with a random sign, a binary exponent uniform in
// [low, high] and a random significand.
double scaled(Random& random, int low, int high) {
  const std::uint64_t exponent =
      static_cast<std::uint64_t>(low + random.below(high - low + 1) + 1023);
  const std::uint64_t sign = random.coin() ? 0x8000000000000000u : 0;
  return from_bits(sign | (exponent << 52) | (random.next() >> 12));
}

double positive(Random& random, int low, int high) { return std::fabs(scaled(random, low, high)); }

// A nonzero subnormal with a random sign.
double subnormal(Random& random) {
  const std::uint64_t significand = (random.next() >> 12) | 1u;
  return from_bits((random.coin() ? 0x8000000000000000u : 0) | significand);
}

// A value in [-limit, limit] on a uniform grid of 2^-40 * limit.
double uniform(Random& random, double limit) {
  const double unit = static_cast<double>(random.next() >> 23) * 0x1p-41;  // [0, 1)
  return (unit * 2.0 - 1.0) * limit;
}

struct Argument {
  double x;
  double y;
};

// A complex argument from one of the regions, finite in both parts and with
// a modulus below the largest double (each part below 2^1022).
Argument finite_argument(Random& random) {
  switch (random.below(12)) {
    case 0:  // the series region and just above it
      return {scaled(random, -30, -4), scaled(random, -30, -4)};
    case 1:
      return {uniform(random, 0.1), uniform(random, 0.1)};
    case 2:  // moderate moduli, all quadrants
      return {uniform(random, 3.0), uniform(random, 3.0)};
    case 3:
      return {scaled(random, -4, 7), scaled(random, -4, 7)};
    case 4:  // large moduli, 1e3 to 1e300
      return {scaled(random, 10, 996), scaled(random, -20, 996)};
    case 5:  // the real axis, cuts included (a -0 imaginary input as well)
      return {scaled(random, -10, 10), random.coin() ? 0.0 : -0.0};
    case 6:  // the imaginary axis
      return {random.coin() ? 0.0 : -0.0, scaled(random, -10, 10)};
    case 7:  // next to +-1 and the real segment's ends
      return {(random.coin() ? 1.0 : -1.0) + scaled(random, -52, -2), scaled(random, -60, -1)};
    case 8:  // next to the unit circle (logarithms near z = 1, the arctangent's band)
    {
      const double t = uniform(random, 1.0);
      const double radius = 1.0 + scaled(random, -50, -10);
      const double s = std::sqrt(1.0 - t * t);  // sqrt is correctly rounded everywhere
      return {radius * t, radius * (random.coin() ? s : -s)};
    }
    case 9:  // subnormal parts
      return {subnormal(random), random.coin() ? subnormal(random) : scaled(random, -20, 20)};
    case 10:  // huge parts, up to 2^1022
      return {scaled(random, 900, 1021), random.coin() ? scaled(random, 900, 1021) : 1.0};
    default:  // exact small integers and halves
      return {static_cast<double>(random.below(9) - 4) / 2.0,
              static_cast<double>(random.below(9) - 4) / 2.0};
  }
}

// Any double, special values included (for the direct functions).
double any_part(Random& random) {
  switch (random.below(16)) {
    case 0:
      return random.coin() ? INFINITY : -INFINITY;
    case 1:
      return random.coin() ? NAN : -NAN;
    case 2:
      return random.coin() ? 0.0 : -0.0;
    case 3:
      return subnormal(random);
    case 4:
      return scaled(random, 1000, 1023);
    default:
      return scaled(random, -1022, 1023);
  }
}

std::uint64_t to_bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A NaN with a random sign: the default quiet one, a quiet one with a
// payload, or a signalling one (its payload nonzero).
double any_nan(Random& random) {
  const std::uint64_t sign = random.coin() ? 0x8000000000000000u : 0;
  const std::uint64_t payload = random.next() >> (13 + random.below(50));
  switch (random.below(3)) {
    case 0:
      return from_bits(sign | 0x7ff8000000000000u);
    case 1:
      return from_bits(sign | 0x7ff8000000000000u | payload);
    default:
      return from_bits(sign | 0x7ff0000000000000u | payload | 1u);
  }
}

bool near(const Argument& z, double x, double y) { return std::hypot(z.x - x, z.y - y) < 1e-6; }

void print_number(double value) {
  if (std::isnan(value)) {
    const std::uint64_t bits = to_bits(value);
    const std::uint64_t payload = bits & 0x0007ffffffffffffu;
    const bool quiet = (bits & 0x0008000000000000u) != 0;
    std::fputs(std::signbit(value) ? " -" : " ", stdout);
    if (quiet && payload == 0) {
      std::fputs("nan", stdout);
    } else {
      std::printf("%snan(0x%" PRIx64 ")", quiet ? "" : "s", payload);
    }
  } else {
    std::printf(" %a", value);
  }
}

void print_line(const char* function, double a, double b) {
  std::fputs(function, stdout);
  print_number(a);
  print_number(b);
  std::fputc('\n', stdout);
}

const char* const kInverse[] = {"asin", "acos", "atan", "asinh", "acosh", "atanh"};
const double kBases[] = {2.0, 10.0, 0.5, 7.0, 1e-300};

void print_log(double a, double b, double base) {
  std::fputs("log", stdout);
  print_number(a);
  print_number(b);
  print_number(base);
  std::fputc('\n', stdout);
}

// A finite part or a NaN of any kind.
double part_or_nan(Random& random) {
  return random.coin() ? any_nan(random) : finite_argument(random).x;
}

// A small offset: 0 of either sign, or a magnitude from 2^-60 to 2^-20.
double offset(Random& random) {
  if (random.below(4) == 0) return random.coin() ? 0.0 : -0.0;
  return scaled(random, -60, -20);
}

void print_ending_line(Random& random) {
  const char* inverse = kInverse[random.below(6)];
  switch (random.below(10)) {
    case 0:  // NaN parts: a, b or both
    case 1: {
      const int which = random.below(3);
      const Argument z = finite_argument(random);
      print_line(inverse, which == 1 ? z.x : any_nan(random), which == 0 ? z.y : any_nan(random));
      break;
    }
    case 2: {  // infinite parts, the other part finite, infinite or NaN
      const double infinity = random.coin() ? INFINITY : -INFINITY;
      const int other = random.below(4);
      const double part = other == 0   ? (random.coin() ? INFINITY : -INFINITY)
                          : other == 1 ? any_nan(random)
                                       : finite_argument(random).x;
      if (random.coin()) {
        print_line(inverse, infinity, part);
      } else {
        print_line(inverse, part, infinity);
      }
      break;
    }
    case 3: {  // the arctangent's band around +-i, and the inverse hyperbolic tangent's around +-1
      const double one = random.coin() ? 1.0 : -1.0;
      if (random.coin()) {
        print_line("atan", offset(random), one + offset(random));
      } else {
        print_line("atanh", one + offset(random), offset(random));
      }
      break;
    }
    case 4:  // moduli beyond the largest double
      print_line(inverse, scaled(random, 1022, 1023), scaled(random, 1022, 1023));
      break;
    case 5:  // bases without a logarithm; z any, NaN parts included
    case 6: {
      const Argument z = random.below(4) == 0 ? Argument{any_part(random), part_or_nan(random)}
                                              : finite_argument(random);
      const int choice = random.below(5);
      const double base = choice == 0   ? (random.coin() ? 0.0 : -0.0)
                          : choice == 1 ? -positive(random, -1022, 1023)
                          : choice == 2 ? -INFINITY
                                        : any_nan(random);
      print_log(z.x, z.y, base);
      break;
    }
    case 7: {  // returning lines of the inverse functions, some with a warning
      const Argument z = finite_argument(random);
      print_line(inverse, z.x, z.y);
      break;
    }
    case 8: {  // near the bands, on both sides of their edges
      const double one = random.coin() ? 1.0 : -1.0;
      const double gap = scaled(random, -30, -8);
      if (random.coin()) {
        print_line("atan", gap, one + scaled(random, -30, -8));
      } else {
        print_line("atanh", one + scaled(random, -30, -8), gap);
      }
      break;
    }
    default: {  // the direct functions, which return
      const int kind = random.below(4);
      if (kind == 0) {
        print_line("sqrt", any_part(random), any_part(random));
      } else if (kind == 1) {
        print_line("ln", any_part(random), any_part(random));
      } else if (kind == 2) {
        print_line("cdlog", any_part(random), any_part(random));
      } else {
        print_log(any_part(random), any_part(random), kBases[random.below(5)]);
      }
      break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool ending = argc > 1 && std::strcmp(argv[1], "--ending") == 0;
  if (ending) {
    --argc;
    ++argv;
  }
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : ending ? 3000 : 1000000;
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10)
                             : ending ? 20261213u
                                      : 20261212u;
  Random random(seed);
  if (ending) {
    for (long line = 0; line < count; ++line) print_ending_line(random);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  for (long line = 0; line < count; ++line) {
    const int kind = random.below(10);
    if (kind < 6) {
      const char* function = kInverse[kind];
      Argument z = finite_argument(random);
      const bool singular_at_i =
          std::strcmp(function, "atan") == 0 && (near(z, 0.0, 1.0) || near(z, 0.0, -1.0));
      const bool singular_at_1 =
          std::strcmp(function, "atanh") == 0 && (near(z, 1.0, 0.0) || near(z, -1.0, 0.0));
      if (singular_at_i || singular_at_1) z.x += 0.5;
      print_line(function, z.x, z.y);
    } else if (kind == 9) {  // cdlog of two reals, any doubles
      print_line("cdlog", any_part(random), any_part(random));
    } else {
      const bool special = random.below(8) == 0;
      const Argument z =
          special ? Argument{any_part(random), any_part(random)} : finite_argument(random);
      if (kind == 6) {
        print_line("sqrt", z.x, z.y);
      } else if (kind == 7) {
        print_line("ln", z.x, z.y);
      } else {
        const int choice = random.below(8);
        const double base = choice < 5    ? kBases[choice]
                            : choice == 5 ? (random.coin() ? 1.0 : INFINITY)
                            : choice == 6 ? positive(random, -1022, 1023)
                                          : std::fabs(subnormal(random));
        print_log(z.x, z.y, base);
      }
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
