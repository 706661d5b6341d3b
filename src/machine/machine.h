// Machine constants looked up by index, and the table of standard unit numbers:
// data and lookups. IMACH and UMACH report a bad index themselves (a fixed
// terminal message and the end of the process); DMACH reports it through the
// error layer, which lives above this one.
#ifndef CXFUN_MACHINE_MACHINE_H
#define CXFUN_MACHINE_MACHINE_H

namespace cxfun {

// Integer characteristics 1..12 (word size, integer range, significand and
// exponent ranges). Any other index writes a terminal-error message to the
// standard output unit and ends the process with status 1.
int IMACH(int n);

// 1 <= n <= 3: unit = entry n of the unit table (input 5, output 6, error
// output 6). -3 <= n <= -1: entry -n = unit. Any other n writes a
// terminal-error message to the error output unit and ends the process.
void UMACH(int n, int& unit);

// Double characteristic n, 1 <= n <= 8, stored as a bit pattern: smallest
// normal, largest finite, 2^-53, 2^-52, log10(2), quiet NaN, +infinity,
// -infinity. DMACH (errors/dmach.h) is the checked lookup for any index.
double machine_double(int n);

}  // namespace cxfun

#endif
