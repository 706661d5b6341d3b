// The ten exports as the tests, tools, benchmarks and fuzz targets call them:
// one table with each export's name, how it takes its inputs, its numerical
// routine (the six inverse functions) and its C library counterpart.
#ifndef CXFUN_TESTS_SUPPORT_EXPORTS_H
#define CXFUN_TESTS_SUPPORT_EXPORTS_H

#include <span>
#include <string_view>

#include "complex/complex_routines.h"
#include "cxfun.h"
#include "libc_counterparts.h"
#include "runtime/complex_value.h"

namespace cxfun::testing {

// How an export takes its inputs.
enum class Shape {
  kComplex,      // f(a, b, re, im): z = a + ib
  kComplexBase,  // f(a, b, base, re, im): z = a + ib and a real base (cxfun_log)
  kRealPair,     // f(x, base, re, im): two reals (cxfun_cdlog)
};

using ComplexFn = void (*)(const double*, const double*, double*, double*);
using BaseFn = void (*)(const double*, const double*, const double*, double*, double*);
using RoutineFn = void (*)(Complex&, const Complex&);

struct Export {
  const char* name;  // without the prefix: "asin" is cxfun_asin
  Shape shape;
  ComplexFn function;    // kComplex and kRealPair; null for kComplexBase
  BaseFn base_function;  // kComplexBase only
  RoutineFn routine;  // the routine an inverse export calls (ZASIN, ...); null for the direct four
  const char* libc_name;  // the counterpart in <complex.h>
  ComplexFn libc;         // the counterpart behind the export's call shape
  BaseFn libc_base;
};

// The base at which cxfun_log is paired with clog10, whose counterpart does
// not read its base.
inline constexpr double kLibcBase = 10.0;

// The six inverse functions first, in the order of the numerical routines,
// then the four direct ones.
// clang-format off
inline constexpr Export kExports[] = {
    {"asin",  Shape::kComplex,     cxfun_asin,  nullptr,   ZASIN,   "casin",     libc_casin,      nullptr},
    {"acos",  Shape::kComplex,     cxfun_acos,  nullptr,   ZACOS,   "cacos",     libc_cacos,      nullptr},
    {"atan",  Shape::kComplex,     cxfun_atan,  nullptr,   ZATAN,   "catan",     libc_catan,      nullptr},
    {"asinh", Shape::kComplex,     cxfun_asinh, nullptr,   ZASINH,  "casinh",    libc_casinh,     nullptr},
    {"acosh", Shape::kComplex,     cxfun_acosh, nullptr,   ZACOSH,  "cacosh",    libc_cacosh,     nullptr},
    {"atanh", Shape::kComplex,     cxfun_atanh, nullptr,   ZATANH,  "catanh",    libc_catanh,     nullptr},
    {"sqrt",  Shape::kComplex,     cxfun_sqrt,  nullptr,   nullptr, "csqrt",     libc_csqrt,      nullptr},
    {"ln",    Shape::kComplex,     cxfun_ln,    nullptr,   nullptr, "clog",      libc_clog,       nullptr},
    {"log",   Shape::kComplexBase, nullptr,     cxfun_log, nullptr, "clog10",    nullptr,         libc_clog10},
    {"cdlog", Shape::kRealPair,    cxfun_cdlog, nullptr,   nullptr, "clog/clog", libc_clog_ratio, nullptr},
};
// clang-format on
inline constexpr int kInverseCount = 6;

inline bool is_inverse(const Export& e) { return e.routine != nullptr; }

// The six inverse exports: the first rows of the table.
inline constexpr std::span<const Export> inverse_exports() { return {kExports, kInverseCount}; }

// The export named `name` ("asin"), or null.
inline const Export* find_export(std::string_view name) {
  for (const Export& e : kExports) {
    if (name == e.name) return &e;
  }
  return nullptr;
}

// One call of the export, or with `libc` of its counterpart: z = (a, b), or
// the real a to the base b for kRealPair; `base` is read for kComplexBase
// only. The outputs start as +0.
inline Complex call(const Export& e, double a, double b, double base = kLibcBase,
                    bool libc = false) {
  Complex w{0, 0};
  if (e.shape == Shape::kComplexBase) {
    (libc ? e.libc_base : e.base_function)(&a, &b, &base, &w.re, &w.im);
  } else {
    (libc ? e.libc : e.function)(&a, &b, &w.re, &w.im);
  }
  return w;
}

}  // namespace cxfun::testing

#endif
