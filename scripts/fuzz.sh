#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for a bounded time:
#
#   scripts/fuzz.sh [seconds per target]     (default 300)
#
# Each target first replays its kept inputs (fuzz/regressions/<target>/, the
# inputs that once found a fault, and the seeds in fuzz/corpus/<target>/),
# then fuzzes from the seeds and the working corpus in build-fuzz/corpus/.
# An input that fails is written to build-fuzz/artifacts/. Builds with the
# newest clang that has its sanitizer run times, installing Debian's default
# clang when there is none (ensure_clang in scripts/lib/packages.sh). Build
# output goes to build-fuzz/configure.log and build.log; a failed step shows
# the log's last lines.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
build=build-fuzz
targets=(fuzz_text fuzz_messages fuzz_exports fuzz_batch)

source scripts/lib/packages.sh
ensure_packages cmake || exit 1
ensure_clang || exit 1

mkdir -p "$build"
run_logged "$build/configure.log" cmake -S fuzz -B "$build" \
  -DCMAKE_C_COMPILER="$clang_c" -DCMAKE_CXX_COMPILER="$clang_cxx"
run_logged "$build/build.log" cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
# The batch target runs once at every level of vector lanes this CPU has
# (CXFUN_SIMD), the others once.
levels=(scalar sse2)
grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo && levels+=(avx2)
grep -qw avx512f /proc/cpuinfo && levels+=(avx512)
[ "$(uname -m)" = aarch64 ] && levels=(scalar neon)
runs_of() { if [ "$1" = fuzz_batch ]; then printf '%s\n' "${levels[@]}"; else echo -; fi; }

passed=0 failed=0
for t in "${targets[@]}"; do
  for level in $(runs_of "$t"); do
    name=$t
    [ "$level" = - ] || name=$t-$level
    seeds=fuzz/corpus/$t regressions=fuzz/regressions/$t work=$build/corpus/$t
    mkdir -p "$work" "$build/artifacts"
    log=$build/$name.log
    : >"$log"
    kept=$(find "$seeds" "$regressions" -type f 2>/dev/null | sort || true)
    simd=()
    [ "$level" = - ] || simd=(env CXFUN_SIMD="$level")
    ok=1
    if [ -n "$kept" ]; then
      # shellcheck disable=SC2086
      "${simd[@]}" "$build/$t" -artifact_prefix="$build/artifacts/$name-" $kept >"$log" 2>&1 || ok=0
    fi
    if ((ok)); then
      dirs=("$work")
      [ -d "$seeds" ] && dirs+=("$seeds")
      "${simd[@]}" "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" "${dirs[@]}" >>"$log" 2>&1 ||
        ok=0
    fi
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || true)
    if [ "$level" != - ] && ! grep -q "^cxfun_batch level: $level\$" "$log"; then
      echo "$name: the target ran at another level than $level"
      ok=0
    fi
    if ((ok)); then
      passed=$((passed + 1))
      echo "$name: ok, $(wc -w <<<"$kept") kept inputs replayed, then ${seconds} s: ${runs:-0} inputs run"
    else
      failed=$((failed + 1))
      echo "$name: FAILED (log: $log)"
      tail -n 30 "$log"
    fi
  done
done
echo "$passed passed, $failed failed"
((failed == 0))
