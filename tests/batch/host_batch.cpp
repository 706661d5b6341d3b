// Host for the batch tests: one single call of an export, made in a fresh
// process, so that the test sees exactly what that call writes and how the
// process ends; optionally after batch calls, to show that they leave
// nothing behind that the single call would see.
//
//   host_batch call FUNCTION A B [BASE]
//       the single call alone
//   host_batch after-batch FUNCTION A B [BASE]
//       batch calls with ending elements of every function first, in a thread
//       whose error state is not yet set up, then the single call
//   host_batch between FUNCTION A B [BASE]
//       a single call that returns silently, the batch calls, then the call
//
// A, B and BASE are the inputs' bit patterns in hexadecimal (16 digits), so
// that NaN payloads and signed zeros pass exactly; for cdlog A is x and B the
// base. The host itself prints nothing: the output is the library's.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cxfun.h"
#include "cxfun_batch.h"

namespace {

double from_hex(const char* text) {
  const std::uint64_t u = std::strtoull(text, nullptr, 16);
  double v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

void single(const std::string& function, double a, double b, double base) {
  double re = 0.0, im = 0.0;
  if (function == "sqrt") cxfun_sqrt(&a, &b, &re, &im);
  if (function == "ln") cxfun_ln(&a, &b, &re, &im);
  if (function == "log") cxfun_log(&a, &b, &base, &re, &im);
  if (function == "cdlog") cxfun_cdlog(&a, &b, &re, &im);
  if (function == "asin") cxfun_asin(&a, &b, &re, &im);
  if (function == "acos") cxfun_acos(&a, &b, &re, &im);
  if (function == "atan") cxfun_atan(&a, &b, &re, &im);
  if (function == "asinh") cxfun_asinh(&a, &b, &re, &im);
  if (function == "acosh") cxfun_acosh(&a, &b, &re, &im);
  if (function == "atanh") cxfun_atanh(&a, &b, &re, &im);
}

// Every batch function over inputs among which several end: terminal
// errors, fatal math errors and warnings, with good values between them.
void batches() {
  const double nan = std::nan("");
  const double inf = INFINITY;
  const double z[][2] = {{0.5, 0.25}, {0.0, 1.0},  {nan, 1.0},         {1.0, 0.0},       {inf, 1.0},
                         {-3.0, 2.0}, {0.0, -1.0}, {1.7e308, 1.7e308}, {0.0, 1.0 + 1e-9}};
  const double bases[] = {10.0, 0.0, -2.0, nan, 2.0, -0.0, 10.0, 3.0, -inf};
  constexpr std::size_t n = sizeof z / sizeof z[0];
  double w[n][2];
  unsigned char status[n];
  const auto stride = static_cast<std::ptrdiff_t>(sizeof z[0]);
  using Unary = std::size_t (*)(std::size_t, const double*, std::ptrdiff_t, double*, std::ptrdiff_t,
                                unsigned char*);
  const Unary unary[] = {cxfun_batch_sqrt, cxfun_batch_ln,    cxfun_batch_asin,  cxfun_batch_acos,
                         cxfun_batch_atan, cxfun_batch_asinh, cxfun_batch_acosh, cxfun_batch_atanh};
  for (Unary f : unary) f(n, &z[0][0], stride, &w[0][0], stride, status);
  cxfun_batch_log(n, &z[0][0], stride, bases, sizeof(double), &w[0][0], stride, status);
  cxfun_batch_cdlog(n, bases, sizeof(double), bases, sizeof(double), &w[0][0], stride, status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: host_batch call|after-batch|between FUNCTION A B [BASE]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const double a = from_hex(argv[3]);
  const double b = from_hex(argv[4]);
  const double base = argc > 5 ? from_hex(argv[5]) : 10.0;
  if (mode == "between") {
    const double x = 0.5, y = 0.25;
    double re, im;
    cxfun_atan(&x, &y, &re, &im);
  }
  if (mode == "after-batch" || mode == "between") batches();
  single(argv[2], a, b, base);
  return 0;
}
