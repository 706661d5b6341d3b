// cxfun: evaluates the library's functions from the command line.
//
//   cxfun [OPTION]... FUNCTION OPERAND...   one call, one line "RE IM"
//   cxfun [OPTION]...                       batch: lines "FUNCTION OPERAND..."
//                                           from standard input, one answer each
//
// It is an ordinary host of the library: it loads libcxfun.so.1 with dlopen
// (first from its own directory, then from the usual search path) and looks
// each function up by name. Whatever the library prints goes through the same
// C stdio as the answers, and a process end inside the library ends cxfun
// with the library's exit status.
#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cxfun_version.h"

namespace {

constexpr const char* kLibrary = "libcxfun.so.1";

// Exit statuses of cxfun's own; 1 and 3 come from the library when it ends
// the process (a terminal error, a fatal math error).
constexpr int kBadRequest = 2;
constexpr int kLoadError = 4;
constexpr int kInputOutputError = 5;

// Bad input is echoed back at most this many bytes long.
constexpr std::size_t kEchoLimit = 40;

// The answer line of a batch request that is not valid: one word, where an
// answer has two, and no number in any form cxfun reads or writes.
constexpr const char* kRejected = "rejected";

// An operand of this many hexadecimal digits is, with --bits, the bit
// pattern of a double: what --bits prints reads back as the same double.
constexpr std::size_t kBitPatternDigits = 16;

using FourAddressFunction = void (*)(const double*, const double*, double*, double*);
using FiveAddressFunction = void (*)(const double*, const double*, const double*, double*, double*);

struct Function {
  const char* name;
  const char* symbol;
  int operand_count;
  const char* operands;
  const char* description;
  void* entry = nullptr;
};

Function g_functions[] = {
    {"sqrt", "cxfun_sqrt", 2, "A B", "principal square root of A+iB"},
    {"ln", "cxfun_ln", 2, "A B", "principal natural logarithm of A+iB"},
    {"log", "cxfun_log", 3, "A B BASE", "logarithm of A+iB to the real base BASE"},
    {"cdlog", "cxfun_cdlog", 2, "X BASE", "logarithm of the real X to the real base BASE"},
    {"asin", "cxfun_asin", 2, "A B", "principal arcsine of A+iB"},
    {"acos", "cxfun_acos", 2, "A B", "principal arccosine of A+iB"},
    {"atan", "cxfun_atan", 2, "A B", "principal arctangent of A+iB"},
    {"asinh", "cxfun_asinh", 2, "A B", "inverse hyperbolic sine of A+iB"},
    {"acosh", "cxfun_acosh", 2, "A B", "inverse hyperbolic cosine of A+iB"},
    {"atanh", "cxfun_atanh", 2, "A B", "inverse hyperbolic tangent of A+iB"},
};

struct Options {
  bool help = false;
  bool version = false;
  bool bits = false;
};

// The batch line whose call is under way, 0 when none is. If the library
// ends the process inside that call, the exit handler says so.
int g_line_in_library = 0;

void say_where_the_process_ended() {
  if (g_line_in_library > 0) {
    std::fprintf(stderr,
                 "cxfun: line %d: the library ended the process; the lines after it were "
                 "not answered\n",
                 g_line_in_library);
  }
}

// The directory of the running executable, with a trailing slash, or "" if
// it cannot be found.
std::string executable_directory() {
  std::vector<char> path(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return "";
  const std::string exe(path.data(), static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "" : exe.substr(0, slash + 1);
}

// Loads the library and looks up every function. On failure returns false
// with the reason in *reason.
bool load_library(std::string* reason) {
  void* library = nullptr;
  const std::string directory = executable_directory();
  if (!directory.empty()) library = dlopen((directory + kLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    *reason = error != nullptr ? error : "not found";
    return false;
  }
  for (Function& f : g_functions) {
    f.entry = dlsym(library, f.symbol);
    if (f.entry == nullptr) {
      *reason = std::string("it has no ") + f.symbol;
      return false;
    }
  }
  return true;
}

// The version of the loaded library, read from the name of its file
// (libcxfun.so.1 links to libcxfun.so.MAJOR.MINOR.PATCH), and that file.
std::string library_version() {
  Dl_info info{};
  if (dladdr(g_functions[0].entry, &info) == 0 || info.dli_fname == nullptr) return "unknown";
  char resolved[PATH_MAX];
  const std::string file =
      realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
  const std::string marker = "libcxfun.so.";
  const std::size_t at = file.rfind(marker);
  const std::string version = at == std::string::npos ? "unknown" : file.substr(at + marker.size());
  return version + " (" + file + ")";
}

const Function* find_function(const std::string& name) {
  for (const Function& f : g_functions) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

// A token of exactly kBitPatternDigits hexadecimal digits and nothing else
// (no sign, no "0x", no point: "0x1.eff832a67p+0" has 16 characters too).
bool is_bit_pattern(const std::string& token) {
  if (token.size() != kBitPatternDigits) return false;
  for (const char c : token) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

// Stores the double whose bits a token of is_bit_pattern spells, copying the
// bits into memory, so that a signalling NaN arrives unquieted.
void read_bit_pattern(const std::string& token, double* value) {
  std::uint64_t bits = 0;
  std::from_chars(token.data(), token.data() + token.size(), bits, 16);
  std::memcpy(value, &bits, sizeof bits);
}

// A number in any form strtod reads (decimal, hexadecimal, inf, nan), taking
// the whole token; with bit patterns on, an operand of exactly 16 hexadecimal
// digits is a bit pattern instead (a decimal of 16 digits then needs its
// point). Out-of-range decimals round to infinity or zero as they would in any
// IEEE conversion.
bool parse_number(const std::string& token, bool bit_patterns, double* value) {
  if (token.empty() || std::isspace(static_cast<unsigned char>(token[0]))) return false;
  if (bit_patterns && is_bit_pattern(token)) {
    read_bit_pattern(token, value);
    return true;
  }
  char* end = nullptr;
  *value = std::strtod(token.c_str(), &end);
  return end == token.c_str() + token.size();
}

// The shortest decimal that reads back as the same double; a NaN as "nan"
// or "-nan" by its sign (its payload shows with --bits).
std::string format_number(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  char buffer[64];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

// The IEEE bit pattern as 16 lower-case hexadecimal digits.
std::string format_bits(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(bits));
  return buffer;
}

// Input as it may be shown on a terminal: control bytes, DEL and the
// backslash escaped, and anything longer than kEchoLimit bytes cut.
std::string printable(const std::string& text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size() && i < kEchoLimit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      shown += "\\\\";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    } else {
      shown += static_cast<char>(c);
    }
  }
  if (text.size() > kEchoLimit) shown += "...";
  return shown;
}

void print_help() {
  std::printf(
      "usage: cxfun [OPTION]... FUNCTION OPERAND...\n"
      "       cxfun [OPTION]... < LINES\n"
      "\n"
      "Evaluates one of the functions of %s and prints the real and imaginary\n"
      "parts of the result on one line. Operands are decimal or hexadecimal numbers,\n"
      "inf, nan or -0. Without FUNCTION, each line of standard input is a request\n"
      "\"FUNCTION OPERAND...\", answered by one line; blank lines are skipped and '#'\n"
      "starts a comment. A request that is not valid is answered \"%s\", with the\n"
      "reason on standard error.\n"
      "\n"
      "options (before FUNCTION):\n"
      "  --bits     print each part as its IEEE bit pattern (16 hexadecimal digits),\n"
      "             and read an operand of 16 hexadecimal digits as one\n"
      "  --help     print this help and exit\n"
      "  --version  print the version of cxfun and of the library and exit\n"
      "  --         end of the options\n"
      "\n"
      "functions:\n",
      kLibrary, kRejected);
  for (const Function& f : g_functions) {
    std::printf("  %-6s %-9s %s\n", f.name, f.operands, f.description);
  }
  std::printf(
      "\n"
      "The inverse functions print the library's warnings and errors on standard\n"
      "output. The library may end the process: after a terminal error (for example\n"
      "atan 0 1), and after a fatal math error (a NaN operand of an inverse function,\n"
      "a BASE of log without a real logarithm). In batch mode cxfun then says on\n"
      "standard error which line it was; the lines after it are not answered.\n"
      "\n"
      "exit status:\n"
      "  0  every request was answered\n"
      "  1  the library ended the process after a terminal error\n"
      "  2  a request or an option was not valid (the other lines of a batch are\n"
      "     still answered)\n"
      "  3  the library ended the process after a fatal math error\n"
      "  4  %s could not be loaded\n"
      "  5  reading standard input or writing standard output failed\n",
      kLibrary);
}

// Reports a problem on standard error, with the line number in batch mode.
void complain(int line, const std::string& text) {
  if (line > 0) {
    std::fprintf(stderr, "cxfun: line %d: %s\n", line, text.c_str());
  } else {
    std::fprintf(stderr, "cxfun: %s\n", text.c_str());
  }
}

// Ends cxfun with an input or output error, unless standard output has
// been written and closed without one.
int finish(int status) {
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  const int error = errno;
  if (std::fclose(stdout) != 0 || failed) {
    complain(
        0, std::string("error writing standard output: ") + std::strerror(failed ? error : errno));
    return kInputOutputError;
  }
  return status;
}

// An option's spelling, where a function name or an operand belongs: a word
// that starts with "--", or "-h". No number cxfun reads looks like either.
bool looks_like_option(const std::string& word) { return word.rfind("--", 0) == 0 || word == "-h"; }

// Evaluates one request: words[0] names the function, the rest are operands.
// Returns false after complaining if the request is not valid.
bool evaluate(const std::vector<std::string>& words, int line, const Options& options) {
  for (const std::string& word : words) {
    if (looks_like_option(word)) {
      complain(line, "misplaced option '" + printable(word) +
                         "': options go on the command line, before the function");
      return false;
    }
  }
  const Function* f = find_function(words[0]);
  if (f == nullptr) {
    complain(line, "unknown function '" + printable(words[0]) + "' (cxfun --help lists them)");
    return false;
  }
  const int given = static_cast<int>(words.size()) - 1;
  if (given != f->operand_count) {
    complain(line, std::string(f->name) + " takes " + std::to_string(f->operand_count) +
                       " operands (" + f->operands + "), not " + std::to_string(given));
    return false;
  }
  double operand[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < given; ++i) {
    const std::string& word = words[static_cast<std::size_t>(i) + 1];
    if (!parse_number(word, options.bits, &operand[i])) {
      complain(line, "malformed number '" + printable(word) + "'");
      return false;
    }
  }

  double re = 0.0;
  double im = 0.0;
  g_line_in_library = line;
  if (f->operand_count == 3) {
    reinterpret_cast<FiveAddressFunction>(f->entry)(&operand[0], &operand[1], &operand[2], &re,
                                                    &im);
  } else {
    reinterpret_cast<FourAddressFunction>(f->entry)(&operand[0], &operand[1], &re, &im);
  }
  g_line_in_library = 0;
  const auto format = options.bits ? format_bits : format_number;
  std::printf("%s %s\n", format(re).c_str(), format(im).c_str());
  return true;
}

// The words of a request line; a '#' and everything after it is a comment.
std::vector<std::string> split_words(const std::string& text) {
  const std::string request = text.substr(0, text.find('#'));
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < request.size()) {
    while (i < request.size() && std::isspace(static_cast<unsigned char>(request[i]))) ++i;
    const std::size_t start = i;
    while (i < request.size() && !std::isspace(static_cast<unsigned char>(request[i]))) ++i;
    if (i > start) words.push_back(request.substr(start, i - start));
  }
  return words;
}

// Answers every request line of standard input with one line: the result,
// or kRejected with the reason on standard error.
int run_batch(const Options& options) {
  int status = 0;
  char* buffer = nullptr;
  std::size_t capacity = 0;
  int line = 0;
  ssize_t length;
  while ((length = getline(&buffer, &capacity, stdin)) >= 0) {
    ++line;
    const std::vector<std::string> words =
        split_words(std::string(buffer, static_cast<std::size_t>(length)));
    if (words.empty()) continue;
    if (!evaluate(words, line, options)) {
      status = kBadRequest;
      std::printf("%s\n", kRejected);
    }
    if (std::ferror(stdout) != 0) break;  // finish() reports it
  }
  const int read_error = errno;
  std::free(buffer);
  if (std::ferror(stdin) != 0) {
    complain(0, std::string("error reading standard input: ") + std::strerror(read_error));
    finish(status);
    return kInputOutputError;
  }
  return finish(status);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    const std::string option = argv[first];
    if (option == "--") {
      ++first;
      break;
    }
    if (option == "--help" || option == "-h") {
      options.help = true;
    } else if (option == "--version") {
      options.version = true;
    } else if (option == "--bits") {
      options.bits = true;
    } else {
      complain(0, "unknown option '" + printable(option) + "' (cxfun --help lists them)");
      return kBadRequest;
    }
  }
  if (options.help) {
    print_help();
    return finish(0);
  }
  if (options.version) std::printf("cxfun %s\n", CXFUN_VERSION_STRING);

  std::string reason;
  if (!load_library(&reason)) {
    finish(0);
    complain(0, std::string("cannot load ") + kLibrary + ": " + reason);
    return kLoadError;
  }
  if (options.version) {
    std::printf("library %s\n", library_version().c_str());
    return finish(0);
  }
  if (first == argc) {
    std::atexit(say_where_the_process_ended);
    return run_batch(options);
  }
  const std::vector<std::string> words(argv + first, argv + argc);
  return finish(evaluate(words, 0, options) ? 0 : kBadRequest);
}
