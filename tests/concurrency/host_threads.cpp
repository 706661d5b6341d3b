// Host for the concurrency tests: one case per process, so that the first
// calls it makes really are the first in the process. No case takes a lock
// around the library: every thread has its own error state, the first-call
// caches synchronise themselves, and the output units are shared under the
// library's own lock.
//
//   host_threads direct           four threads run the direct exports at once
//   host_threads first EXPORT     four threads make the first calls of EXPORT at once
//   host_threads single EXPORT    the same calls from one thread
//   host_threads first-errors     four threads make their first parameter stores at once
//   host_threads all              four threads run all ten exports at once, many rounds
//   host_threads stop-amid-work   three threads compute while a fourth ends the
//                                 process with a terminal error
//   host_threads stops-at-once    four threads reach a terminal error at once
//   host_threads batch            eight threads run batch calls with ending
//                                 elements, mixed with single calls that return
//
// The "first" and "single" cases print one line per result ("name re im" as
// bit patterns) in a fixed order, so that the test can compare a run with
// threads against a run without. "direct" and "all" compare every result
// with the same call made in one thread and print the number of mismatches.
#include <array>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <latch>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "compare.h"
#include "cxfun.h"
#include "cxfun_batch.h"
#include "errors/error_state.h"
#include "errors/parameters.h"
#include "exports.h"

namespace {

constexpr int kThreads = 4;

using Named = cxfun::testing::Export;

// The six inverse exports.
constexpr std::span<const Named> kInverse = cxfun::testing::inverse_exports();

// Arguments reaching every method: the copied tiny argument, the series, the
// closed formulas, the huge-argument limit. None prints a message.
constexpr double kArguments[][2] = {
    {1e-9, 1e-9}, {0.05, -0.03}, {0.3, 0.4}, {2.0, -1.0}, {-30.0, 40.0}, {1e17, 3.0},
};
constexpr int kArgumentCount = sizeof kArguments / sizeof kArguments[0];

struct Result {
  double re = 0.0;
  double im = 0.0;
};

using cxfun::testing::bits;

void print(const char* name, const Result& r) {
  std::printf("%s %016" PRIx64 " %016" PRIx64 "\n", name, bits(r.re), bits(r.im));
}

// Runs body(thread) in `count` threads released together.
template <class Body>
void in_threads(Body body, int count = kThreads) {
  std::latch start(count);
  std::vector<std::thread> threads;
  for (int t = 0; t < count; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      body(t);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

const Named* find_inverse(const char* name) {
  const Named* e = cxfun::testing::find_export(name);
  return e != nullptr && cxfun::testing::is_inverse(*e) ? e : nullptr;
}

// Thread t makes the calls with arguments t, t + kThreads, ...; the results
// are printed in argument order, whichever thread computed them.
int first_calls(const Named& e, bool threaded) {
  std::array<Result, kArgumentCount> results;
  auto calls = [&](int t) {
    for (int k = t; k < kArgumentCount; k += kThreads) {
      e.function(&kArguments[k][0], &kArguments[k][1], &results[k].re, &results[k].im);
    }
  };
  if (threaded) {
    in_threads(calls);
  } else {
    for (int t = 0; t < kThreads; ++t) calls(t);
  }
  for (const Result& r : results) print(e.name, r);
  return 0;
}

// The parameter stores set up the calling thread's error state on their
// first call; each thread then holds exactly what it stored.
int first_parameter_stores() {
  std::atomic<int> wrong{0};
  in_threads([&](int t) {
    const char* expected = ".  %(I1)%(L2)%(Z3)";
    switch (t) {
      case 0:
        cxfun::ERPUTI(1, 50);
        expected = ".  50%(L2)%(Z3)";
        break;
      case 1:
        cxfun::ERPUTL(2, "ZASIN ", 6);
        expected = ".  %(I1)ZASIN%(Z3)";
        break;
      case 2:
        cxfun::ERPUTZ(3, {1.5, -2.0});
        expected = ".  %(I1)%(L2)(1.500000000000000D+00,-2.000000000000000D+00)";
        break;
      default:
        cxfun::ERINIT();
        break;
    }
    // What each thread stored, as a message shows it.
    constexpr char kValues[] = "%(I1)%(L2)%(Z3)";
    cxfun::compose_message(kValues, sizeof kValues - 1);
    const cxfun::ErrorState& s = cxfun::ensure_error_state();
    const std::string stored(s.message, static_cast<std::size_t>(s.message_length));
    if (s.depth != 1 || stored != expected) wrong.fetch_add(1);
  });
  std::printf("stored, %d threads with a wrong state\n", wrong.load());
  return wrong.load() == 0 ? 0 : 1;
}

// The four direct exports on one argument, into r[0..3].
void direct_calls(const std::array<double, 3>& in, Result* r) {
  cxfun_sqrt(&in[0], &in[1], &r[0].re, &r[0].im);
  cxfun_ln(&in[0], &in[1], &r[1].re, &r[1].im);
  cxfun_log(&in[0], &in[1], &in[2], &r[2].re, &r[2].im);
  cxfun_cdlog(&in[0], &in[2], &r[3].re, &r[3].im);
}

std::vector<std::array<double, 3>> direct_inputs() {
  constexpr int kCalls = 2000;
  std::vector<std::array<double, 3>> inputs(kCalls);
  for (int k = 0; k < kCalls; ++k) {
    inputs[k] = {(k % 97) * 0.37 - 18.0, (k % 53) * -0.91 + 24.0, 0.5 + (k % 7)};
  }
  return inputs;
}

// Direct exports: many calls in every thread at once. The results are
// compared with those of the same calls made before the threads start.
int direct() {
  const std::vector<std::array<double, 3>> inputs = direct_inputs();
  const int calls = static_cast<int>(inputs.size());
  std::vector<std::array<Result, 4>> expected(inputs.size());
  for (int k = 0; k < calls; ++k) direct_calls(inputs[k], expected[k].data());

  std::atomic<int> mismatches{0};
  in_threads([&](int t) {
    for (int n = 0; n < calls; ++n) {
      const int k = (n * 7 + t * 13) % calls;  // each thread in its own order
      std::array<Result, 4> r;
      direct_calls(inputs[k], r.data());
      if (std::memcmp(&r, &expected[k], sizeof r) != 0) mismatches.fetch_add(1);
    }
  });
  std::printf("direct mismatches %d\n", mismatches.load());
  return mismatches.load() == 0 ? 0 : 1;
}

// All ten exports in four threads at once, in a fresh process, so that the
// first calls overlap too. Every thread keeps its results; afterwards the
// main thread makes the same calls alone and every result must agree bit
// for bit.
int all_exports() {
  constexpr int kRounds = 200;
  const std::vector<std::array<double, 3>> inputs = direct_inputs();
  using InverseResults = std::array<std::array<Result, kArgumentCount>, 6>;
  struct ThreadResults {
    InverseResults inverse;
    std::vector<std::array<Result, 4>> direct;
  };
  std::vector<ThreadResults> per_thread(kThreads);
  std::atomic<int> unstable{0};
  in_threads([&](int t) {
    ThreadResults& mine = per_thread[static_cast<std::size_t>(t)];
    mine.direct.resize(inputs.size());
    for (int round = 0; round < kRounds; ++round) {
      for (int e = 0; e < 6; ++e) {
        for (int k = 0; k < kArgumentCount; ++k) {
          Result r;
          kInverse[e].function(&kArguments[k][0], &kArguments[k][1], &r.re, &r.im);
          Result& kept = mine.inverse[e][k];
          // The first round's result must come back in every later round.
          if (round > 0 && std::memcmp(&r, &kept, sizeof r) != 0) unstable.fetch_add(1);
          kept = r;
        }
      }
      const std::size_t k = static_cast<std::size_t>(round * 11 + t) % inputs.size();
      direct_calls(inputs[k], mine.direct[k].data());
    }
  });

  InverseResults alone;
  for (int e = 0; e < 6; ++e) {
    for (int k = 0; k < kArgumentCount; ++k) {
      kInverse[e].function(&kArguments[k][0], &kArguments[k][1], &alone[e][k].re, &alone[e][k].im);
    }
  }
  int mismatches = unstable.load();
  for (int t = 0; t < kThreads; ++t) {
    const ThreadResults& theirs = per_thread[static_cast<std::size_t>(t)];
    if (std::memcmp(&theirs.inverse, &alone, sizeof alone) != 0) ++mismatches;
    for (int round = 0; round < kRounds; ++round) {
      const std::size_t k = static_cast<std::size_t>(round * 11 + t) % inputs.size();
      std::array<Result, 4> r;
      direct_calls(inputs[k], r.data());
      if (std::memcmp(&r, &theirs.direct[k], sizeof r) != 0) ++mismatches;
    }
  }
  std::printf("all mismatches %d\n", mismatches);
  return mismatches == 0 ? 0 : 1;
}

// The arctangent at i: a terminal error that ends the process.
void arctangent_at_i() {
  const double zero = 0.0;
  const double one = 1.0;
  double re, im;
  cxfun_atan(&zero, &one, &re, &im);
}

// Three threads compute without end while a fourth, once they are all
// under way, reaches a terminal error. The process must end with the one
// whole message and the status of a stop; the line after it never comes.
int stop_amid_work() {
  std::latch working(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads - 1; ++t) {
    threads.emplace_back([&] {
      working.arrive_and_wait();
      for (;;) {
        for (const Named& e : kInverse) {
          for (const auto& z : kArguments) {
            Result r;
            e.function(&z[0], &z[1], &r.re, &r.im);
          }
        }
      }
    });
  }
  working.arrive_and_wait();
  arctangent_at_i();
  std::printf("not reached\n");
  for (std::thread& thread : threads) thread.join();
  return 0;
}

// Four threads reach a terminal error at once. One of them ends the
// process; others may print their message first, but every message is
// printed whole.
int stops_at_once() {
  in_threads([](int) { arctangent_at_i(); });
  std::printf("not reached\n");
  return 0;
}

// The batch functions in eight threads at once, in a fresh process, so that
// the first calls overlap too: each thread has its own arrays, in which
// ending elements (terminal errors, fatal math errors, bad bases) sit among
// good ones, and between batch calls it makes single calls that return.
// Every round's results and codes must equal those of the same calls made
// afterwards by the main thread alone.
constexpr int kBatchThreads = 8;

// z for the batch calls: the returning arguments, then inputs on which the
// single call ends or warns, the good ones between them.
constexpr double kBatchZ[][2] = {
    {1e-9, 1e-9},      {0.0, 1.0},         {0.05, -0.03}, {__builtin_nan(""), 1.0},
    {0.3, 0.4},        {1.0, 0.0},         {2.0, -1.0},   {__builtin_inf(), 1.0},
    {-30.0, 40.0},     {1.7e308, 1.7e308}, {1e17, 3.0},   {0.0, -1.0},
    {0.0, 1.0 + 1e-9}, {-1.0, 0.0},
};
constexpr int kBatchCount = sizeof kBatchZ / sizeof kBatchZ[0];
// The bases of log and cdlog: good ones and 0, -0, -2, NaN.
constexpr double kBatchBases[kBatchCount] = {
    10.0, 0.0, 2.0, -2.0, 0.5, __builtin_nan(""), 3.0, -0.0, 10.0, 7.0, 0.25, 0.0, 2.0, 5.0,
};

// One batch call's results and codes; kBatchCount elements.
struct BatchResults {
  std::array<Result, kBatchCount> w;
  std::array<unsigned char, kBatchCount> status;
  std::size_t count;
};
using AllBatches = std::array<BatchResults, 10>;

// Every result written as the marker, every code 0xA5: a skipped element
// shows.
void fill_marker(AllBatches& all) {
  for (BatchResults& r : all) {
    std::memset(static_cast<void*>(r.w.data()), 0xA5, sizeof r.w);
    r.status.fill(0xA5);
    r.count = 0;
  }
}

// Bit for bit, field by field (the padding of BatchResults is not compared).
bool same(const AllBatches& x, const AllBatches& y) {
  for (std::size_t f = 0; f < x.size(); ++f) {
    if (std::memcmp(x[f].w.data(), y[f].w.data(), sizeof x[f].w) != 0 ||
        x[f].status != y[f].status || x[f].count != y[f].count) {
      return false;
    }
  }
  return true;
}

// Every batch function on the thread's own copies of the inputs.
void batch_calls(AllBatches& out) {
  double z[kBatchCount][2];
  double bases[kBatchCount];
  double x[kBatchCount];
  std::memcpy(z, kBatchZ, sizeof z);
  std::memcpy(bases, kBatchBases, sizeof bases);
  for (int k = 0; k < kBatchCount; ++k) x[k] = kBatchZ[k][0];
  using Unary = std::size_t (*)(std::size_t, const double*, std::ptrdiff_t, double*, std::ptrdiff_t,
                                unsigned char*);
  constexpr Unary kUnary[] = {cxfun_batch_asin,  cxfun_batch_acos,  cxfun_batch_atan,
                              cxfun_batch_asinh, cxfun_batch_acosh, cxfun_batch_atanh,
                              cxfun_batch_sqrt,  cxfun_batch_ln};
  constexpr std::ptrdiff_t kZ = sizeof z[0];
  constexpr std::ptrdiff_t kW = sizeof(Result);
  for (int f = 0; f < 8; ++f) {
    BatchResults& r = out[static_cast<std::size_t>(f)];
    r.count = kUnary[f](kBatchCount, &z[0][0], kZ, &r.w[0].re, kW, r.status.data());
  }
  out[8].count = cxfun_batch_log(kBatchCount, &z[0][0], kZ, bases, sizeof(double), &out[8].w[0].re,
                                 kW, out[8].status.data());
  out[9].count = cxfun_batch_cdlog(kBatchCount, x, sizeof(double), bases, sizeof(double),
                                   &out[9].w[0].re, kW, out[9].status.data());
}

int batch() {
  constexpr int kRounds = 200;
  const std::vector<std::array<double, 3>> inputs = direct_inputs();
  struct ThreadResults {
    AllBatches batches;
    std::array<std::array<Result, kArgumentCount>, 6> inverse;
  };
  std::vector<ThreadResults> per_thread(kBatchThreads);
  std::atomic<int> unstable{0};
  in_threads(
      [&](int t) {
        ThreadResults& mine = per_thread[static_cast<std::size_t>(t)];
        for (int round = 0; round < kRounds; ++round) {
          AllBatches now;
          fill_marker(now);
          batch_calls(now);
          if (round > 0 && !same(now, mine.batches)) unstable.fetch_add(1);
          mine.batches = now;
          // Single calls that return, between the batch calls.
          const int e = (round + t) % 6;
          for (int k = 0; k < kArgumentCount; ++k) {
            Result r;
            kInverse[e].function(&kArguments[k][0], &kArguments[k][1], &r.re, &r.im);
            Result& kept = mine.inverse[e][k];
            if (round >= 6 && std::memcmp(&r, &kept, sizeof r) != 0) unstable.fetch_add(1);
            kept = r;
          }
          std::array<Result, 4> direct;
          direct_calls(inputs[static_cast<std::size_t>(round * 11 + t) % inputs.size()],
                       direct.data());
        }
      },
      kBatchThreads);

  AllBatches alone;
  fill_marker(alone);
  batch_calls(alone);
  std::array<std::array<Result, kArgumentCount>, 6> inverse_alone;
  for (int e = 0; e < 6; ++e) {
    for (int k = 0; k < kArgumentCount; ++k) {
      kInverse[e].function(&kArguments[k][0], &kArguments[k][1], &inverse_alone[e][k].re,
                           &inverse_alone[e][k].im);
    }
  }
  // The ending elements must be there: atan at i is a stop.
  int mismatches = unstable.load();
  if (alone[2].status[1] != CXFUN_BATCH_STOP || alone[2].count == 0) ++mismatches;
  for (const ThreadResults& theirs : per_thread) {
    if (!same(theirs.batches, alone)) ++mismatches;
    if (std::memcmp(&theirs.inverse, &inverse_alone, sizeof inverse_alone) != 0) ++mismatches;
  }
  std::printf("batch mismatches %d\n", mismatches);
  return mismatches == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "direct") return direct();
  if (mode == "first-errors") return first_parameter_stores();
  if (mode == "all") return all_exports();
  if (mode == "stop-amid-work") return stop_amid_work();
  if (mode == "stops-at-once") return stops_at_once();
  if (mode == "batch") return batch();
  if ((mode == "first" || mode == "single") && argc > 2) {
    if (const Named* e = find_inverse(argv[2])) return first_calls(*e, mode == "first");
  }
  std::fprintf(stderr,
               "usage: host_threads direct|first-errors|all|stop-amid-work|stops-at-once|batch|"
               "first EXPORT|single EXPORT\n");
  return 2;
}
