/* A host that uses cxfun the way a program built with Microsoft's tools
 * does: compiled for the MSVC ABI (clang --target=x86_64-pc-windows-msvc or
 * i686-pc-windows-msvc) and linked by lld-link against the import library
 * cxfun.lib, with no C run time: the entry point is start() and output goes
 * through KERNEL32's WriteFile. It calls each of the ten functions once and
 * writes one line per call, "name re im" with the 16-hex-digit bit patterns
 * of the two parts, and exits with status 0 when every write succeeded.
 *
 * Built for Linux against libcxfun.so, the same source gives the reference
 * lines (scripts/test_packages.sh). The arguments are ordinary ones on which
 * the Linux and Windows builds of the library agree to the bit. */
#include <cxfun.h>

#ifdef _WIN32
typedef void* HANDLE;
__declspec(dllimport) HANDLE __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(HANDLE file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int status);

/* The MSVC ABI's mark that a program uses floating point, which the C run
 * time would otherwise define. */
int _fltused;

static int write_out(const char* text, unsigned long size) {
  unsigned long written = 0;
  HANDLE out = GetStdHandle((unsigned long)-11); /* STD_OUTPUT_HANDLE */
  return WriteFile(out, text, size, &written, 0) && written == size;
}
#else
#  include <unistd.h>

static int write_out(const char* text, unsigned long size) {
  return write(1, text, size) == (long)size;
}
#endif

/* Appends the 16 hex digits of x's bit pattern, high digit first. */
static char* put_bits(char* p, double x) {
  union {
    double value;
    unsigned int word[2]; /* little-endian: word[1] holds sign and exponent */
  } bits;
  bits.value = x;
  for (int w = 1; w >= 0; --w) {
    for (int shift = 28; shift >= 0; shift -= 4) {
      *p++ = "0123456789abcdef"[(bits.word[w] >> shift) & 15u];
    }
  }
  return p;
}

static int show(const char* name, double re, double im) {
  char line[64];
  char* p = line;
  while (*name != '\0') *p++ = *name++;
  *p++ = ' ';
  p = put_bits(p, re);
  *p++ = ' ';
  p = put_bits(p, im);
  *p++ = '\n';
  return write_out(line, (unsigned long)(p - line));
}

static int run(void) {
  double a, b, base, re, im;
  int ok = 1;
#define CALL(function, x, y) \
  (a = (x), b = (y), re = im = -1.0, cxfun_##function(&a, &b, &re, &im), show(#function, re, im))
  ok &= CALL(sqrt, -4.0, 0.0);
  ok &= CALL(ln, 0.3, 0.4);
  a = 1000.0, b = 0.0, base = 10.0;
  cxfun_log(&a, &b, &base, &re, &im);
  ok &= show("log", re, im);
  ok &= CALL(cdlog, -8.0, 2.0);
  ok &= CALL(asin, 0.3, 0.4);
  ok &= CALL(acos, 0.5, -0.25);
  ok &= CALL(atan, 0.3, 0.4);
  ok &= CALL(asinh, 0.3, 0.4);
  ok &= CALL(acosh, -3.0, 0.0);
  ok &= CALL(atanh, 0.3, 0.4);
#undef CALL
  return ok ? 0 : 1;
}

#ifdef _WIN32
void start(void) { ExitProcess((unsigned int)run()); }
#else
int main(void) { return run(); }
#endif
