#!/usr/bin/env bash
# The README's first command, in a fresh copy of the tree as git sees it (what
# a clone of it would hold, uncommitted changes included):
#   1. as it is, with whatever optional packages this machine has (the test
#      command installs all of them): it must print the logarithm of 8 to the
#      base 2 and build the libraries and the command-line host only, none of
#      the tools, benchmarks or tests, and nothing that includes a header of
#      GoogleTest, Google Benchmark or MPC; its time is shown;
#   2. with GoogleTest, Google Benchmark and MPC hidden from the configure
#      step, as on a machine with only a compiler and CMake, where it must
#      still print the logarithm;
#   3. a default configure and build with them hidden must build cxfun, saying
#      once for each optional part that it was skipped and which Debian
#      packages bring it, and include none of their headers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/cxfun-first-command.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/log
fail() {
  echo "FAILED: $1"
  echo "--- last lines of the log:"
  tail -n 30 "$log"
  exit 1
}
# includes_optional_header DIR...: lists the dependency files under DIR that
# name a header of an optional library.
includes_optional_header() {
  grep -r -l --include='*.d' -E '(mpc|mpfr|gmp)\.h|gtest/|benchmark/' "$@" > "$log"
}

mkdir "$work/clone"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
   while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
   tar --null -T - -cf -) | tar -xf - -C "$work/clone"
cp -a "$work/clone" "$work/bare"

first=$(awk '/^```sh$/ {inside = 1; next} inside {print; exit}' "$work/clone/README.md")
echo "README's first command: $first"

cd "$work/clone"
start=$(date +%s%N)
bash -c "$first" > "$log" 2>&1 || fail "the README's first command"
milliseconds=$((($(date +%s%N) - start) / 1000000))
[ "$(tail -n 1 "$log")" = "2.9999999999999996 0" ] || fail "its last line is not '2.9999999999999996 0'"
# Programs and archives it built, outside CMake's own probes: cxfun, and the
# two shared libraries, which are no programs.
built=$(find build \( -name CMakeFiles -prune \) -o -type f \( -perm -u+x -o -name '*.a' \) \
          ! -name '*.so*' -print | LC_ALL=C sort)
[ "$built" = "build/cxfun" ] ||
  { echo "$built" > "$log"; fail "the first command built more than the libraries and cxfun"; }
includes_optional_header build && fail "a file of the first command's build includes a header of an optional library"
printf 'first command: %d.%d s, built the libraries and cxfun only\n' \
  $((milliseconds / 1000)) $((milliseconds % 1000 / 100))

cd "$work/bare"
export CMAKE_TOOLCHAIN_FILE=$root/tests/bare/hide_optional_packages.cmake
bash -c "$first" > "$log" 2>&1 || fail "the README's first command without the optional packages"
[ "$(tail -n 1 "$log")" = "2.9999999999999996 0" ] ||
  fail "without the optional packages its last line is not '2.9999999999999996 0'"

cmake -S . -B build-default > "$log" 2>&1 || fail "default configure"
for part in "the test suite" "the accuracy tool (tools/accuracy)" "the benchmarks (bench/)"; do
  [ "$(grep -c -F -- "-- cxfun: $part skipped: not found: " "$log")" = 1 ] ||
    fail "one configure message for $part"
done
grep -q "libgtest-dev" "$log" && grep -q "libmpc-dev" "$log" && grep -q "libbenchmark-dev" "$log" ||
  fail "the messages name the Debian packages"
cmake --build build-default -j"$(nproc)" >> "$log" 2>&1 || fail "default build"
[ "$(./build-default/cxfun sqrt -4 0)" = "0 2" ] || fail "the default build's cxfun"
includes_optional_header build build-default &&
  fail "a file of the bare builds includes a header of an optional library"
echo "first command and default build work without the optional packages"
