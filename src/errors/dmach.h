// DMACH: the double characteristics of the machine layer's table, checked.
#ifndef CXFUN_ERRORS_DMACH_H
#define CXFUN_ERRORS_DMACH_H

namespace cxfun {

// Double characteristics 1..8: smallest normal, largest finite, 2^-53,
// 2^-52, log10(2), quiet NaN, +infinity, -infinity. Any other index is a
// terminal error (type 5, code 5) that ends the process when DMACH returns.
double DMACH(int n);

}  // namespace cxfun

#endif
