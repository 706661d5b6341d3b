// The frame of the six inverse-function exports: composition of z from the
// two inputs, both inputs read before an output is written, and delivery of
// the routine's result. Results are compared bit for bit with the routine called
// on the composed argument.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "compare.h"
#include "exports.h"

namespace cxfun {
namespace {

using testing::Export;
using testing::show;

// The six inverse exports, each with the routine it calls.
constexpr std::span<const Export> kPairs = testing::inverse_exports();

std::string show(double a, double b) { return show(Complex{a, b}); }

Complex through_export(const Export& p, double a, double b) {
  double re = -1;
  double im = -1;
  p.function(&a, &b, &re, &im);
  return {re, im};
}

Complex through_routine(const Export& p, const Complex& z) {
  Complex w;
  p.routine(w, z);
  return w;
}

::testing::AssertionResult same_bits(const Complex& got, const Complex& expected) {
  if (testing::same_bits(got, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << show(got) << ", expected " << show(expected);
}

// Each export delivers its routine's result for z = (a*1 + b*0, b*1 + 0*1).
TEST(InverseExportTest, DeliversTheRoutineResultForTheComposedArgument) {
  struct Input {
    double a, b;
    Complex z;
    const char* why;
  };
  const Input inputs[] = {
      {0.3, 0.4, {0.3, 0.4}, "ordinary argument"},
      {-2, 0, {-2, 0}, "real axis"},
      {-2, -0.0, {-2, 0}, "b = -0 becomes +0"},
      {3, -0.0, {3, 0}, "b = -0 becomes +0 on the cut x > 1"},
      {-0.0, 0, {0, 0}, "a = -0 with b = +0 becomes +0"},
      {-0.0, -0.0, {-0.0, 0}, "a = -0 with b = -0 stays -0"},
      {-0.5, 1e8, {-0.5, 1e8}, "large imaginary part"},
  };
  for (const Export& p : kPairs) {
    for (const Input& in : inputs) {
      EXPECT_TRUE(same_bits(through_export(p, in.a, in.b), through_routine(p, in.z)))
          << "cxfun_" << p.name << show(in.a, in.b) << ": " << in.why;
    }
  }
}

// For a real input other than -0 the sign of a zero imaginary input makes no
// difference; with a real input of -0 it does.
TEST(InverseExportTest, SignOfZeroImaginaryInput) {
  const double reals[] = {-3, -0.5, 0, 0.5, 3};  // not +-1: atanh ends the process there
  for (const Export& p : kPairs) {
    for (double a : reals) {
      EXPECT_TRUE(same_bits(through_export(p, a, -0.0), through_export(p, a, 0.0)))
          << "cxfun_" << p.name << "(" << a << ", -0)";
    }
  }
  const Complex plus = through_export(kPairs[2], -0.0, 0.0);
  const Complex minus = through_export(kPairs[2], -0.0, -0.0);
  EXPECT_TRUE(same_bits(plus, {0, 0})) << "cxfun_atan(-0, +0) sees +0";
  EXPECT_TRUE(same_bits(minus, {-0.0, 0})) << "cxfun_atan(-0, -0) sees -0";
}

// Both inputs are read before anything is written, so a result placed at an
// input's address gives the function of the input given, wherever the host
// puts it.
TEST(InverseExportTest, ResultsInPlaceOfTheInputs) {
  enum Place { kFirstInput, kSecondInput, kOwnPlace };
  const struct {
    Place re;
    Place im;
    const char* why;
  } placements[] = {
      {kFirstInput, kOwnPlace, "real part over the first input"},
      {kOwnPlace, kSecondInput, "imaginary part over the second input"},
      {kSecondInput, kOwnPlace, "real part over the second input"},
      {kOwnPlace, kFirstInput, "imaginary part over the first input"},
      {kFirstInput, kSecondInput, "both parts over their own inputs"},
      {kSecondInput, kFirstInput, "both parts over the other inputs"},
  };
  const Complex arguments[] = {{0.3, 0.4}, {2.0, -1.0}, {-0.0, 0.5}};
  for (const Export& p : kPairs) {
    for (const Complex& z : arguments) {
      const Complex expected = through_export(p, z.re, z.im);
      for (const auto& placement : placements) {
        double a = z.re;
        double b = z.im;
        double own_re = -1;
        double own_im = -1;
        const auto at = [&](Place place, double* own) {
          return place == kFirstInput ? &a : place == kSecondInput ? &b : own;
        };
        double* re = at(placement.re, &own_re);
        double* im = at(placement.im, &own_im);
        p.function(&a, &b, re, im);
        EXPECT_TRUE(same_bits({*re, *im}, expected))
            << "cxfun_" << p.name << show(z.re, z.im) << ": " << placement.why;
      }
    }
  }
}

}  // namespace
}  // namespace cxfun
