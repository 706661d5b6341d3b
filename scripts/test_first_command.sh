#!/usr/bin/env bash
# The README's first command on a machine that has only a compiler and CMake:
# in a fresh copy of the tree as git sees it (what a clone of it would hold,
# uncommitted changes included), with GoogleTest, Google Benchmark
# and MPC hidden from the configure step, it must build the library and the
# command-line host and print the logarithm of 8 to the base 2. A default
# configure and build must do the same, saying once for each optional part
# that it was skipped and which Debian packages bring it, and nothing built
# may include a header of those libraries.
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

mkdir "$work/clone"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
   while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
   tar --null -T - -cf -) | tar -xf - -C "$work/clone"
cd "$work/clone"
export CMAKE_TOOLCHAIN_FILE=$root/tests/bare/hide_optional_packages.cmake

first=$(awk '/^```sh$/ {inside = 1; next} inside {print; exit}' README.md)
echo "README's first command: $first"
bash -c "$first" > "$log" 2>&1 || fail "the README's first command"
[ "$(tail -n 1 "$log")" = "2.9999999999999996 0" ] || fail "its last line is not '2.9999999999999996 0'"

cmake -S . -B build-default > "$log" 2>&1 || fail "default configure"
for part in "the test suite" "the accuracy tool (tools/accuracy)" "the benchmarks (bench/)"; do
  [ "$(grep -c -F -- "-- cxfun: $part skipped: not found: " "$log")" = 1 ] ||
    fail "one configure message for $part"
done
grep -q "libgtest-dev" "$log" && grep -q "libmpc-dev" "$log" && grep -q "libbenchmark-dev" "$log" ||
  fail "the messages name the Debian packages"
cmake --build build-default -j"$(nproc)" >> "$log" 2>&1 || fail "default build"
[ "$(./build-default/cxfun sqrt -4 0)" = "0 2" ] || fail "the default build's cxfun"
if grep -l -E '(mpc|mpfr|gmp)\.h|gtest/|benchmark/' $(find build build-default -name '*.d') > "$log"; then
  fail "a file of the bare build includes a header of an optional library"
fi
echo "first command and default build work without the optional packages"
