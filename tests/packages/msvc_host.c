/* A host that uses cxfun the way a program built with Microsoft's tools
 * does: compiled for the MSVC ABI (clang --target=x86_64-pc-windows-msvc or
 * i686-pc-windows-msvc) and linked by lld-link against the import library
 * cxfun.lib, with no C run time: the entry point is start() and output goes
 * through KERNEL32's WriteFile. It calls each of the ten functions once and
 * writes one line per call, "name re im" with the 16-hex-digit bit patterns
 * of the two parts; then the same ten through the batch library (linked
 * against cxfun_batch.lib), one element each, "batch_name re im code"; then
 * one arctangent batch of three elements with a negative stride, the middle
 * one at i, where the single call would stop, "atan[k] re im code". It exits
 * with status 0 when every write succeeded.
 *
 * Built for Linux against libcxfun.so, the same source gives the reference
 * lines (scripts/test_packages.sh). The arguments are ordinary ones on which
 * the Linux and Windows builds of the library agree to the bit. */
#include <cxfun.h>
#include <cxfun_batch.h>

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

/* One line "name re im", with " code" after it when code is not negative. */
static int show_code(const char* name, double re, double im, int code) {
  char line[80];
  char* p = line;
  while (*name != '\0') *p++ = *name++;
  *p++ = ' ';
  p = put_bits(p, re);
  *p++ = ' ';
  p = put_bits(p, im);
  if (code >= 0) {
    *p++ = ' ';
    *p++ = (char)('0' + code);
  }
  *p++ = '\n';
  return write_out(line, (unsigned long)(p - line));
}

static int show(const char* name, double re, double im) { return show_code(name, re, im, -1); }

/* Writes "batch_name re im code" for a batch call of one element; a return
 * value that does not count the element's code makes the line fail. The
 * code is read through its address, after the call has stored it. */
static int show_batch(const char* name, size_t returned, const double* w,
                      const unsigned char* status) {
  const unsigned char code = *status;
  char label[32] = "batch_";
  char* p = label + 6;
  while (*name != '\0') *p++ = *name++;
  *p = '\0';
  return returned == (code != 0 ? 1u : 0u) && show_code(label, w[0], w[1], code);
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

  /* The same arguments through the batch library, strides of one complex value. */
  {
    double z[2], w[2] = {-1.0, -1.0}, x;
    unsigned char code = 0xff;
    const ptrdiff_t c = (ptrdiff_t)sizeof z;
#define BATCH(function, x0, y0)                               \
  (z[0] = (x0), z[1] = (y0), w[0] = w[1] = -1.0, code = 0xff, \
   show_batch(#function, cxfun_batch_##function(1, z, c, w, c, &code), w, &code))
    ok &= BATCH(sqrt, -4.0, 0.0);
    ok &= BATCH(ln, 0.3, 0.4);
    z[0] = 1000.0, z[1] = 0.0, base = 10.0, w[0] = w[1] = -1.0, code = 0xff;
    ok &= show_batch("log", cxfun_batch_log(1, z, c, &base, 0, w, c, &code), w, &code);
    x = -8.0, base = 2.0, w[0] = w[1] = -1.0, code = 0xff;
    ok &= show_batch("cdlog", cxfun_batch_cdlog(1, &x, 8, &base, 8, w, c, &code), w, &code);
    ok &= BATCH(asin, 0.3, 0.4);
    ok &= BATCH(acos, 0.5, -0.25);
    ok &= BATCH(atan, 0.3, 0.4);
    ok &= BATCH(asinh, 0.3, 0.4);
    ok &= BATCH(acosh, -3.0, 0.0);
    ok &= BATCH(atanh, 0.3, 0.4);
#undef BATCH
  }

  /* Three elements read from the last to the first: (0.3, 0.4), (0, 1) and
   * (0.5, -0.25) in memory; the element at i ends with a stop. */
  {
    double z[3][2] = {{0.3, 0.4}, {0.0, 1.0}, {0.5, -0.25}};
    double w[3][2];
    unsigned char code[3] = {0xff, 0xff, 0xff};
    const ptrdiff_t c = (ptrdiff_t)sizeof z[0];
    char label[] = "atan[0]";
    const size_t returned = cxfun_batch_atan(3, &z[2][0], -c, &w[0][0], c, code);
    ok &= returned == 1;
    for (int k = 0; k < 3; ++k) {
      label[5] = (char)('0' + k);
      ok &= show_code(label, w[k][0], w[k][1], code[k]);
    }
  }
  /* The level of vector lanes in effect: one of the names the library
   * gives (which one depends on the CPU, so it is not printed). */
  {
    static const char* const levels[] = {"scalar", "sse2", "avx2", "avx512", "neon"};
    const char* level = cxfun_batch_simd_level();
    int known = 0;
    for (int i = 0; i < 5; ++i) {
      const char* p = level;
      const char* q = levels[i];
      while (*p != '\0' && *p == *q) ++p, ++q;
      known |= *p == '\0' && *q == '\0';
    }
    ok &= known;
  }
  return ok ? 0 : 1;
}

#ifdef _WIN32
void start(void) { ExitProcess((unsigned int)run()); }
#else
int main(void) { return run(); }
#endif
