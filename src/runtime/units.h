// Numbered-unit text output: whole lines (records) written to a unit number.
// Unit 6 is standard output through C stdio, so the library's lines and the
// host's own output keep their order; unit 0 is standard error. Any other
// unit appends to the file fort.<n> in the working directory, opened once, on
// its first use, and kept open. If that file cannot be opened the record goes
// to standard error after a one-line note naming the unit, so no record is
// lost.
//
// The units are shared by all threads. One lock, which the thread holding it
// may take again, guards them: every record is written under it, and a
// message of several records holds it from its first record to its last, so
// the lines of two threads' messages never interleave.
#ifndef CXFUN_RUNTIME_UNITS_H
#define CXFUN_RUNTIME_UNITS_H

namespace cxfun {

// The units of the standard streams.
constexpr int kStandardOutputUnit = 6;
constexpr int kStandardErrorUnit = 0;

// Writes text[0 .. length-1] and a line end as one record to the unit.
// A length of 0 or less writes an empty record.
void write_record(int unit, const char* text, int length);

// Pushes every unit's buffered records to its file or stream.
void flush_units();

// Keeps the units to the calling thread while it lives: a message's records
// are written inside one such scope. A thread inside an EndCatch
// (runtime/end_catch.h) writes to no unit, so it takes no lock: a batch call
// never waits for another thread's message, nor for a process that another
// thread is ending.
class UnitsHeld {
 public:
  UnitsHeld();
  ~UnitsHeld();
  UnitsHeld(const UnitsHeld&) = delete;
  UnitsHeld& operator=(const UnitsHeld&) = delete;

 private:
  bool locked_;
};

// Takes the units for the rest of the process, on the way to its end: a
// message that another thread is printing is finished first, and no other
// thread starts one afterwards (it waits until the process is gone). The
// calling thread, and exit handlers that run in it, may still write.
void hold_units_until_the_end();

}  // namespace cxfun

#endif
