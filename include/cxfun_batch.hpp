// cxfun_batch.hpp: the batch functions of cxfun_batch.h over std::span, for
// C++20 hosts. Header-only: it links against the same cxfun_batch library.
#ifndef CXFUN_BATCH_HPP
#define CXFUN_BATCH_HPP

#include <complex>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>

#include "cxfun_batch.h"

// The same functions over contiguous spans. Each checks that the spans fit
// together (w as long as z; status empty or as long as z; a base of one value
// or as many as z) and throws std::length_error where they do not; it
// returns the number of elements whose code is not CXFUN_BATCH_OK.
namespace cxfun::batch {

using Values = std::span<const std::complex<double>>;
using Results = std::span<std::complex<double>>;
using Reals = std::span<const double>;
using Statuses = std::span<unsigned char>;

namespace detail {

inline void check_sizes(std::size_t n, std::size_t w, std::size_t status) {
  if (w != n) throw std::length_error("cxfun::batch: the results span is not as long as the input");
  if (status != 0 && status != n) {
    throw std::length_error(
        "cxfun::batch: the status span is neither empty nor as long as the input");
  }
}

inline std::ptrdiff_t base_stride(std::size_t n, std::size_t bases) {
  if (bases == 1) return 0;
  if (bases != n)
    throw std::length_error("cxfun::batch: the base span has neither 1 value nor one per input");
  return static_cast<std::ptrdiff_t>(sizeof(double));
}

using Unary = std::size_t(CXFUN_BATCH_CALL*)(std::size_t, const double*, std::ptrdiff_t, double*,
                                             std::ptrdiff_t, unsigned char*);

inline std::size_t unary(Unary f, Values z, Results w, Statuses status) {
  check_sizes(z.size(), w.size(), status.size());
  if (z.empty()) return 0;
  constexpr auto stride = static_cast<std::ptrdiff_t>(sizeof(std::complex<double>));
  return f(z.size(), reinterpret_cast<const double*>(z.data()), stride,
           reinterpret_cast<double*>(w.data()), stride, status.empty() ? nullptr : status.data());
}

}  // namespace detail

inline std::size_t sqrt(Values z, Results w, Statuses status = {}) {
  return detail::unary(cxfun_batch_sqrt, z, w, status);
}
inline std::size_t ln(Values z, Results w, Statuses status = {}) {
  return detail::unary(cxfun_batch_ln, z, w, status);
}
inline std::size_t asin(Values z, Results w, Statuses status = {}) {
  return detail::unary(cxfun_batch_asin, z, w, status);
}
inline std::size_t acos(Values z, Results w, Statuses status = {}) {
  return detail::unary(cxfun_batch_acos, z, w, status);
}
inline std::size_t atan(Values z, Results w, Statuses status = {}) {
  return detail::unary(cxfun_batch_atan, z, w, status);
}
inline std::size_t asinh(Values z, Results w, Statuses status = {}) {
  return detail::unary(cxfun_batch_asinh, z, w, status);
}
inline std::size_t acosh(Values z, Results w, Statuses status = {}) {
  return detail::unary(cxfun_batch_acosh, z, w, status);
}
inline std::size_t atanh(Values z, Results w, Statuses status = {}) {
  return detail::unary(cxfun_batch_atanh, z, w, status);
}

inline std::size_t log(Values z, Reals base, Results w, Statuses status = {}) {
  detail::check_sizes(z.size(), w.size(), status.size());
  if (z.empty()) return 0;
  constexpr auto stride = static_cast<std::ptrdiff_t>(sizeof(std::complex<double>));
  return cxfun_batch_log(z.size(), reinterpret_cast<const double*>(z.data()), stride, base.data(),
                         detail::base_stride(z.size(), base.size()),
                         reinterpret_cast<double*>(w.data()), stride,
                         status.empty() ? nullptr : status.data());
}

inline std::size_t cdlog(Reals x, Reals base, Results w, Statuses status = {}) {
  detail::check_sizes(x.size(), w.size(), status.size());
  if (x.empty()) return 0;
  constexpr auto stride = static_cast<std::ptrdiff_t>(sizeof(std::complex<double>));
  return cxfun_batch_cdlog(x.size(), x.data(), static_cast<std::ptrdiff_t>(sizeof(double)),
                           base.data(), detail::base_stride(x.size(), base.size()),
                           reinterpret_cast<double*>(w.data()), stride,
                           status.empty() ? nullptr : status.data());
}

// The text the single call would write to the stream; throws
// std::invalid_argument for an unknown function or stream.
inline std::string message(const char* function, const double* args,
                           int stream = CXFUN_BATCH_STDOUT) {
  const std::size_t length = cxfun_batch_message(function, args, stream, nullptr, 0);
  if (length == CXFUN_BATCH_INVALID) {
    throw std::invalid_argument("cxfun::batch::message: unknown function or stream");
  }
  std::string text(length, '\0');
  if (length != 0) cxfun_batch_message(function, args, stream, text.data(), length + 1);
  return text;
}

}  // namespace cxfun::batch

#endif  // CXFUN_BATCH_HPP
