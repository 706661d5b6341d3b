// The C++ layer of the batch library (cxfun_batch.hpp) as a C++ host uses
// it: linked with the shared library alone and built with exceptions. The
// results are those of the C calls it wraps; spans that do not fit are
// rejected before anything is written; a base span of one value serves every
// element.
#include <gtest/gtest.h>

#include <bit>
#include <complex>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "cxfun_batch.hpp"

namespace cxfun {
namespace {

using UnaryBatch = std::size_t (*)(std::size_t, const double*, std::ptrdiff_t, double*,
                                   std::ptrdiff_t, unsigned char*);

// What every output starts as, so that an element left unwritten shows.
const double kMarker = std::bit_cast<double>(std::uint64_t{0x7ff4deadbeef0001});

TEST(BatchSpanTest, GivesTheCResults) {
  const std::vector<std::complex<double>> z = {{0.5, 0.25}, {0.0, 1.0}, {-3.0, 2.0}, {1e-3, 0.0}};
  const std::vector<double> base = {10.0, 0.0, 2.0, 0.5};
  struct Row {
    const char* name;
    std::size_t (*span)(batch::Values, batch::Results, batch::Statuses);
    UnaryBatch c;
  };
  const Row rows[] = {
      {"sqrt", batch::sqrt, cxfun_batch_sqrt},    {"ln", batch::ln, cxfun_batch_ln},
      {"asin", batch::asin, cxfun_batch_asin},    {"acos", batch::acos, cxfun_batch_acos},
      {"atan", batch::atan, cxfun_batch_atan},    {"asinh", batch::asinh, cxfun_batch_asinh},
      {"acosh", batch::acosh, cxfun_batch_acosh}, {"atanh", batch::atanh, cxfun_batch_atanh},
  };
  for (const Row& row : rows) {
    std::vector<std::complex<double>> w(z.size(), kMarker);
    std::vector<unsigned char> status(z.size(), 0xA5);
    const std::size_t count = row.span(z, w, status);
    std::vector<std::complex<double>> c_w(z.size());
    std::vector<unsigned char> c_status(z.size());
    const std::size_t c_count = row.c(z.size(), reinterpret_cast<const double*>(z.data()), 16,
                                      reinterpret_cast<double*>(c_w.data()), 16, c_status.data());
    EXPECT_EQ(count, c_count) << row.name;
    EXPECT_EQ(std::memcmp(w.data(), c_w.data(), w.size() * sizeof w[0]), 0) << row.name;
    EXPECT_EQ(status, c_status) << row.name;
  }

  // log with one base for all: the same as the C call with base stride 0.
  std::vector<std::complex<double>> w(z.size());
  std::vector<std::complex<double>> c_w(z.size());
  const double two = 2.0;
  EXPECT_EQ(batch::log(z, std::span<const double>(&two, 1), w), 0u);
  cxfun_batch_log(z.size(), reinterpret_cast<const double*>(z.data()), 16, &two, 0,
                  reinterpret_cast<double*>(c_w.data()), 16, nullptr);
  EXPECT_EQ(std::memcmp(w.data(), c_w.data(), w.size() * sizeof w[0]), 0) << "log, one base";
  // And one base per element, 0 among them.
  std::vector<unsigned char> status(z.size());
  EXPECT_EQ(batch::log(z, base, w, status), 1u);
  EXPECT_EQ(status[1], CXFUN_BATCH_MATH_ERROR);
  // cdlog with one base.
  const std::vector<double> x = {2.0, -8.0, 0.5};
  std::vector<std::complex<double>> cw(x.size());
  std::vector<std::complex<double>> c_cw(x.size());
  EXPECT_EQ(batch::cdlog(x, std::span<const double>(&two, 1), cw), 0u);
  cxfun_batch_cdlog(x.size(), x.data(), 8, &two, 0, reinterpret_cast<double*>(c_cw.data()), 16,
                    nullptr);
  EXPECT_EQ(std::memcmp(cw.data(), c_cw.data(), cw.size() * sizeof cw[0]), 0) << "cdlog, one base";

  const double at_i[2] = {0.0, 1.0};
  const std::size_t length = cxfun_batch_message("atan", at_i, CXFUN_BATCH_STDOUT, nullptr, 0);
  std::string text(length + 1, '#');
  cxfun_batch_message("atan", at_i, CXFUN_BATCH_STDOUT, text.data(), text.size());
  text.resize(length);
  EXPECT_EQ(batch::message("atan", at_i), text);
  EXPECT_THROW((void)batch::message("tan", at_i), std::invalid_argument);
}

TEST(BatchSpanTest, RejectsSpansThatDoNotFit) {
  const std::vector<std::complex<double>> z(3, {0.5, 0.5});
  std::vector<std::complex<double>> w2(2);
  std::vector<std::complex<double>> w3(3, {7.0, 7.0});
  std::vector<unsigned char> status2(2);
  const std::vector<double> bases2 = {2.0, 3.0};
  const std::vector<double> x(3, 2.0);
  EXPECT_THROW(batch::asin(z, w2), std::length_error) << "results shorter than the input";
  EXPECT_THROW(batch::sqrt(z, w3, status2), std::length_error) << "a status span of 2 for 3";
  EXPECT_THROW(batch::log(z, bases2, w3), std::length_error) << "2 bases for 3 values";
  EXPECT_THROW(batch::cdlog(x, bases2, w3), std::length_error) << "2 bases for 3 reals";
  EXPECT_THROW(batch::cdlog(x, {}, w3), std::length_error) << "no base";
  for (const std::complex<double>& v : w3) EXPECT_EQ(v, std::complex<double>(7.0, 7.0));
}

}  // namespace
}  // namespace cxfun
