#include <atomic>
#include <cstdio>
#include <cstring>

#include "runtime/end_catch.h"
#include "runtime/units.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <pthread.h>
#endif

namespace cxfun {
namespace {

// The units' lock: a plain mutex of the platform, statically initialised so
// that it works from the first call, with an owner and a count on top, so
// that the thread holding it may take it again (exit handlers that run in a
// stopping thread and call the library do).
class UnitsLock {
 public:
  void lock() {
    const void* self = this_thread();
    // Only this thread ever stores its own mark, so seeing it here means
    // this thread holds the lock; any other value means it does not.
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++count_;
      return;
    }
#if defined(_WIN32)
    AcquireSRWLockExclusive(&mutex_);
#else
    pthread_mutex_lock(&mutex_);
#endif
    owner_.store(self, std::memory_order_relaxed);
    count_ = 1;
  }

  void unlock() {
    if (--count_ > 0) return;
    owner_.store(nullptr, std::memory_order_relaxed);
#if defined(_WIN32)
    ReleaseSRWLockExclusive(&mutex_);
#else
    pthread_mutex_unlock(&mutex_);
#endif
  }

 private:
  // A mark that no other living thread shares: the address of a
  // thread-local, the one the thread's catch is kept in.
  static const void* this_thread() { return &end_catch_detail::t_current; }

#if defined(_WIN32)
  SRWLOCK mutex_ = SRWLOCK_INIT;
#else
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
#endif
  std::atomic<const void*> owner_{nullptr};
  int count_ = 0;
};

constinit UnitsLock g_units_lock;

// Units connected to fort.<n> files, opened on first use and kept open for the
// life of the process. The table is fixed; a unit beyond its size is opened
// for each record and closed again, which is slower but loses nothing.
struct FileUnit {
  int unit;
  std::FILE* file;
};
constexpr int kMaxFileUnits = 16;
FileUnit g_file_units[kMaxFileUnits];
int g_file_unit_count = 0;

// Appends the decimal digits of n, with a sign where negative; returns the
// end. (The C library's printf family is kept out of the library: MinGW's
// brings its x87 floating-point code along.)
char* append_decimal(char* out, int n) {
  long long magnitude = n;
  if (magnitude < 0) {
    *out++ = '-';
    magnitude = -magnitude;
  }
  char reversed[12];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  while (count > 0) *out++ = reversed[--count];
  return out;
}

std::FILE* open_unit_file(int unit) {
  char name[32] = "fort.";
  *append_decimal(name + 5, unit) = '\0';
  return std::fopen(name, "a");
}

void put_record(std::FILE* stream, const char* text, int length) {
  if (length > 0) std::fwrite(text, 1, static_cast<std::size_t>(length), stream);
  std::fputc('\n', stream);
}

void write_record_held(int unit, const char* text, int length) {
  if (unit == kStandardOutputUnit) return put_record(stdout, text, length);
  if (unit == kStandardErrorUnit) return put_record(stderr, text, length);

  for (int i = 0; i < g_file_unit_count; ++i) {
    if (g_file_units[i].unit == unit) return put_record(g_file_units[i].file, text, length);
  }
  std::FILE* file = open_unit_file(unit);
  if (file == nullptr) {
    char note[96] = "cxfun: cannot open fort.";
    char* end = append_decimal(note + 24, unit);
    std::memcpy(end, " for unit ", 10);
    end = append_decimal(end + 10, unit);
    std::memcpy(end, "; record follows\n", 18);
    std::fputs(note, stderr);
    return put_record(stderr, text, length);
  }
  put_record(file, text, length);
  if (g_file_unit_count < kMaxFileUnits) {
    g_file_units[g_file_unit_count++] = FileUnit{unit, file};
  } else {
    std::fclose(file);
  }
}

}  // namespace

UnitsHeld::UnitsHeld() : locked_(current_end_catch() == nullptr) {
  if (locked_) g_units_lock.lock();
}

UnitsHeld::~UnitsHeld() {
  if (locked_) g_units_lock.unlock();
}

void write_record(int unit, const char* text, int length) {
  // A thread inside a catch writes nothing: the catch takes the record.
  if (EndCatch* caught = current_end_catch()) [[unlikely]] {
    return caught->take_record(unit, text, length);
  }
  const UnitsHeld held;
  write_record_held(unit, text, length);
}

void flush_units() {
  const UnitsHeld held;
  std::fflush(nullptr);
}

void hold_units_until_the_end() { g_units_lock.lock(); }

}  // namespace cxfun
