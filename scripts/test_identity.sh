#!/usr/bin/env bash
# The cross-platform identity check: one fixed-seed corpus of input lines over
# all ten functions (tools/identity/generate_corpus.cpp), answered with the
# exact bit patterns of every result by
#   x86-64       the native build's cxfun --bits,
#   x86-64 -FMA  the same program with the C library's FMA and AVX2 variants
#                hidden (as on a CPU without them),
#   aarch64      the aarch64 build's cxfun --bits under qemu-aarch64,
#   win64        the 64-bit cxfun.dll through tools/identity/single_lines.c, wine64,
#   win32        the 32-bit cxfun.dll the same way under wine32 and qemu-i386
#                (the first WIN32_LINES lines: it is slow under emulation),
# and on each of these platforms by the batch library (libcxfun_batch,
# cxfun_batch.dll) through tools/identity/batch_lines.c, which answers in
# batches of random length and layout and checks every call's statuses and
# the bytes around its elements. Every answer must be byte-identical to the
# x86-64 cxfun one.
#
# The single exports (through tools/identity/single_lines.c) and the batch
# library are also run on the whole corpus in the caller's floating-point
# states of tools/identity/fenv_modes.h: every call made in each rounding
# mode, with flush-to-zero and denormals-are-zero set (FZ, DN, AH and FIZ on
# aarch64), and, on x86-64 and under wine64, with traps on for invalid,
# divide-by-zero and overflow; every mode must give the same answers, the
# caller's control back and the checked flags (or traps, each after the
# outputs are written) that the results call for. aarch64 runs without the
# traps (qemu-user delivers none), win32 its first WIN32_LINES lines.
#
# The ending corpus (generate_corpus --ending) holds lines on which the single
# call ends the process, mixed with lines that return. On x86-64,
# tools/identity/ending_table.cpp runs each single call in process and writes
# the table of outcomes: status code, result bits (for an end, the NaN a batch
# element gets) and the bytes written to standard output and standard error;
# a sample of SAMPLE lines is checked against real processes of cxfun (exit
# status, both streams byte for byte). Every platform's batch library must
# answer the ending corpus with exactly the table: codes, bits and the texts
# of cxfun_batch_message.
#
# On a difference the first differing lines are printed with their input.
#
#   scripts/test_identity.sh [--native DIR] [--aarch64 DIR] [--win64 DIR] [--win32 DIR]
#                            [--lines N] [--win32-lines N] [--ending-lines N]
#                            [--sample N] [--only PLATFORM,...]
# The build folders must already hold their builds (scripts/test.sh,
# scripts/test_aarch64.sh and scripts/test_windows.sh make them); defaults
# build-test-release, build-aarch64, build-win64, build-win32.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/lib/packages.sh
source scripts/lib/binfmt.sh
source scripts/lib/windows.sh

native=build-test-release aarch64=build-aarch64 win64=build-win64 win32=build-win32
lines=1000000 win32_lines=100000 ending_lines=3000 sample=50
only=x86-64-nofma,aarch64,win64,win32
while [ $# -gt 0 ]; do
  case "$1" in
    --native) native=$2 ;;
    --aarch64) aarch64=$2 ;;
    --win64) win64=$2 ;;
    --win32) win32=$2 ;;
    --lines) lines=$2 ;;
    --win32-lines) win32_lines=$2 ;;
    --ending-lines) ending_lines=$2 ;;
    --sample) sample=$2 ;;
    --only) only=$2 ;;
    *) echo "usage: $0 [--native DIR] [--aarch64 DIR] [--win64 DIR] [--win32 DIR] [--lines N] [--win32-lines N] [--ending-lines N] [--sample N] [--only LIST]" >&2; exit 2 ;;
  esac
  shift 2
done
wanted() { [[ ",$only," == *",$1,"* ]]; }

work=$root/build-identity
mkdir -p "$work"
corpus=$work/corpus.txt
reference=$work/x86-64.txt
failed=0

ending=$work/ending.txt
table=$work/ending-table.txt
failed=0

"$native/cxfun_generate_corpus" "$lines" > "$corpus"
"$native/cxfun" --bits < "$corpus" > "$reference"
echo "x86-64: $lines lines answered, sha256 $(sha256sum < "$reference" | cut -c1-64)"
"$native/cxfun_generate_corpus" --ending "$ending_lines" > "$ending"
"$native/cxfun_ending_table" < "$ending" > "$table"
echo "x86-64: ending corpus of $ending_lines lines, single calls' outcomes by code:" \
  "$(cut -d' ' -f1 "$table" | sort | uniq -c | awk '{printf "%s%s: %s", (NR > 1 ? " " : ""), $2, $1}')"

# show_differences NAME OUTPUT EXPECTED INPUT: the first lines where OUTPUT
# and EXPECTED differ, with their input, each field cut to 150 characters.
show_differences() {
  local name=$1 output=$2 expected=$3 input=$4
  echo "  first differences (input, expected, $name):"
  paste -d '|' "$input" "$expected" "$output" |
    awk -F'|' '$2 != $3 && n < 10 {
      for (i = 1; i <= 3; ++i) if (length($i) > 150) $i = substr($i, 1, 150) "..."
      print "  " $1 "  |  " $2 "  |  " $3; ++n}'
  echo "  $(diff "$expected" "$output" | grep -c '^<' || true) expected lines differ or are missing"
}

# compare NAME OUTPUT [LINES]: OUTPUT against the first LINES lines of the
# x86-64 answers.
compare() {
  local name=$1 output=$2 count=${3:-$lines}
  head -n "$count" "$reference" > "$work/expected.txt"
  if cmp -s "$output" "$work/expected.txt"; then
    echo "$name: $count lines identical to x86-64"
    return 0
  fi
  failed=$((failed + 1))
  echo "$name: DIFFERS from x86-64 ($(wc -l < "$output") lines answered of $count)"
  head -n "$count" "$corpus" > "$work/input.txt"
  show_differences "$name" "$output" "$work/expected.txt" "$work/input.txt"
}

# compare_ending NAME OUTPUT [windows]: a batch library's answers to the
# ending corpus against the table. On Windows the C run time writes standard
# output in text mode, so every line feed of a record reaches it as CR LF:
# the expected standard output gets a CR before each LF, and nothing else
# changes (the math error message on standard error is the same bytes on
# every platform).
compare_ending() {
  local name=$1 output=$2 expected=$table
  if [ "${3:-}" = windows ]; then
    expected=$work/ending-table-windows.txt
    awk '$4 != "-" {
      text = ""
      for (i = 1; i <= length($4); i += 2) {
        byte = substr($4, i, 2)
        text = text (byte == "0a" ? "0d0a" : byte)
      }
      $4 = text
    } {print}' "$table" > "$expected"
  fi
  if cmp -s "$output" "$expected"; then
    echo "$name: $ending_lines lines of the ending corpus identical to the table"
    return 0
  fi
  failed=$((failed + 1))
  echo "$name: DIFFERS from the table ($(wc -l < "$output") lines answered of $ending_lines)"
  show_differences "$name" "$output" "$expected" "$ending"
}

# batch_answers NAME RUNNER...: the batch line host that RUNNER... starts,
# on the corpus (its first $batch_count lines, default all; in the floating-
# point states $modes where set) and on the ending corpus. A host that fails
# is a difference too; its standard error (which names the line and the
# layout of a failed check) is shown.
batch_answers() {
  local name=$1 count=${batch_count:-$lines}
  shift
  local status=0 before=$failed with_modes=()
  [ -z "${modes:-}" ] || with_modes=(--modes "$modes")
  head -n "$count" "$corpus" | "$@" "${with_modes[@]}" > "$work/$name-batch.txt" \
    2> "$work/$name-batch.err" || status=$?
  compare "$name batch${modes:+ in $modes}" "$work/$name-batch.txt" "$count"
  show_summary "$work/$name-batch.err"
  host_failure "$name batch" "$status" "$before" "$work/$name-batch.err"
  status=0 before=$failed
  "$@" --ending < "$ending" > "$work/$name-ending.txt" 2> "$work/$name-ending.err" || status=$?
  compare_ending "$name batch" "$work/$name-ending.txt" "${windows:-}"
  host_failure "$name batch" "$status" "$before" "$work/$name-ending.err"
}

# single_answers NAME MODES RUNNER...: the single exports' line host that
# RUNNER... starts, on the corpus (its first $single_count lines, default
# all) in the floating-point states MODES.
single_answers() {
  local name=$1 modes=$2 count=${single_count:-$lines}
  shift 2
  local status=0 before=$failed
  head -n "$count" "$corpus" | "$@" --modes "$modes" > "$work/$name-single.txt" \
    2> "$work/$name-single.err" || status=$?
  compare "$name single in $modes" "$work/$name-single.txt" "$count"
  show_summary "$work/$name-single.err"
  host_failure "$name single" "$status" "$before" "$work/$name-single.err"
}

# show_summary ERRORS: the line host's summary of its run in the modes.
show_summary() {
  grep -h "calls in modes" "$1" | tr -d '\r' | sed 's/^/  /' || true
}

# host_failure NAME STATUS FAILED_BEFORE ERRORS: after a comparison, the
# host's exit status and standard error where the host or the comparison
# failed.
host_failure() {
  local name=$1 status=$2 before=$3 errors=$4
  if [ "$status" -ne 0 ]; then
    [ "$failed" -gt "$before" ] || failed=$((failed + 1))
    echo "$name: the host ended with status $status"
  fi
  if [ "$failed" -gt "$before" ] && [ -s "$errors" ]; then
    echo "  the host's standard error:"
    head -n 8 "$errors" | cut -c1-200 | sed 's/^/  /'
  fi
}

# The table against real processes: SAMPLE lines spread over the codes,
# among those whose numbers cxfun reads (strtod has no signalling NaN), each
# run as "cxfun --bits FUNCTION ARGS" in a process of its own; its exit
# status, standard output (the records, then the answer where it returns)
# and standard error must be the table's.
check_sample() {
  local codes per chosen=0 bad=0 number code re im out err words status got
  codes=$(cut -d' ' -f1 "$table" | sort -u | wc -l)
  per=$(((sample + codes - 1) / codes))
  while read -r number; do
    read -r code re im out err < <(sed -n "${number}p" "$table")
    read -r -a words < <(sed -n "${number}p" "$ending")
    status=0
    "$native/cxfun" --bits "${words[@]}" > "$work/sample.out" 2> "$work/sample.err" || status=$?
    [ "$out" = - ] && out=
    [ "$err" = - ] && err=
    if [ "$code" -lt 2 ]; then
      out=$out$(printf '%s %s\n' "$re" "$im" | od -An -v -tx1 | tr -d ' \n')
    fi
    got="$status $(od -An -v -tx1 < "$work/sample.out" | tr -d ' \n') $(od -An -v -tx1 < "$work/sample.err" | tr -d ' \n')"
    local want
    want="$(case $code in 0 | 1) echo 0 ;; 2) echo 1 ;; *) echo 3 ;; esac) $out $err"
    chosen=$((chosen + 1))
    if [ "$got" != "$want" ]; then
      bad=$((bad + 1))
      [ "$bad" -le 5 ] && printf '  line %s: %s\n    table:   %s\n    process: %s\n' \
        "$number" "${words[*]}" "${want:0:300}" "${got:0:300}"
    fi
  done < <(awk -v per="$per" 'NR == FNR {code[FNR] = $1; next}
             !/snan/ {c = code[FNR]; lines[c] = lines[c] " " FNR; ++count[c]}
             END {
               for (c in count) {
                 split(lines[c], line, " ")
                 step = count[c] > per ? count[c] / per : 1
                 for (i = 1; i <= count[c] && i < 1 + per * step; i += step) print line[int(i)]
               }
             }' "$table" "$ending" | sort -n)
  if [ "$bad" -eq 0 ] && [ "$chosen" -gt 0 ]; then
    echo "x86-64 single calls: $chosen table lines confirmed by real cxfun processes"
  else
    failed=$((failed + 1))
    echo "x86-64 single calls: $bad of $chosen table lines DIFFER from real cxfun processes"
  fi
}
check_sample

x86_modes=nearest,upward,downward,towardzero,flush,traps
single_answers x86-64 "$x86_modes" "$native/cxfun_single_lines"
modes=$x86_modes batch_answers x86-64 "$native/cxfun_batch_lines"

# The batch again at every level of vector lanes below the best this CPU has
# (the run above is at the best), each run first shown to be at its level.
simd_levels=(scalar sse2)
grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo && simd_levels+=(avx2)
grep -qw avx512f /proc/cpuinfo && simd_levels+=(avx512)
best=$("$native/cxfun_batch_lines" --level)
for level in "${simd_levels[@]}"; do
  [ "$level" = "$best" ] && continue
  in_effect=$(CXFUN_SIMD=$level "$native/cxfun_batch_lines" --level)
  if [ "$in_effect" != "$level" ]; then
    failed=$((failed + 1))
    echo "x86-64 $level: CXFUN_SIMD=$level gives the level $in_effect"
    continue
  fi
  batch_answers "x86-64-$level" env CXFUN_SIMD=$level "$native/cxfun_batch_lines"
done
echo "x86-64 batch: best level $best; also run at: ${simd_levels[*]/$best/}"

if wanted x86-64-nofma; then
  nofma=glibc.cpu.hwcaps=-AVX2,-FMA
  GLIBC_TUNABLES=$nofma "$native/cxfun" --bits < "$corpus" > "$work/x86-64-nofma.txt"
  compare "x86-64 without FMA" "$work/x86-64-nofma.txt"
  batch_answers x86-64-nofma env GLIBC_TUNABLES=$nofma "$native/cxfun_batch_lines"
fi

if wanted aarch64; then
  read -r magic mask < <(binfmt_pattern aarch64)
  register_binfmt qemu-aarch64 /usr/bin/qemu-aarch64 "$magic" "$mask"
  "$aarch64/cxfun" --bits < "$corpus" > "$work/aarch64.txt"
  compare "aarch64" "$work/aarch64.txt"
  aarch64_modes=nearest,upward,downward,towardzero,flush
  single_answers aarch64 "$aarch64_modes" "$aarch64/cxfun_single_lines"
  modes=$aarch64_modes batch_answers aarch64 "$aarch64/cxfun_batch_lines"
  batch_answers aarch64-scalar env CXFUN_SIMD=scalar "$aarch64/cxfun_batch_lines"
fi

# windows_answers NAME COMPILER BUILD WINE_ARCH LINES MODES [FLAGS...]:
# builds the line hosts beside copies of BUILD's cxfun.dll and
# cxfun_batch.dll (the batch host through its import library) and answers
# the first LINES lines under wine in the floating-point states MODES (the
# first of which gives the answers), and the ending corpus.
windows_answers() {
  local name=$1 compiler=$2 build=$3 arch=$4 count=$5 host_modes=$6 dir=$work/$1
  shift 6
  local flags=(-std=c11 -O2 -Wall -Wextra -Werror -ffp-contract=off "$@" -static -I tools/identity)
  mkdir -p "$dir"
  run_logged "$dir/host.log" "$compiler" "${flags[@]}" tools/identity/single_lines.c \
    -o "$dir/single_lines.exe"
  run_logged "$dir/batch.log" "$compiler" "${flags[@]}" -I include -I "$build/include" \
    tools/identity/batch_lines.c "$build/libcxfun_batch.dll.a" -o "$dir/batch_lines.exe"
  cp "$build/cxfun.dll" "$build/cxfun_batch.dll" "$dir/"
  export WINEPREFIX=$dir/prefix WINEARCH=$arch WINEDEBUG=-all
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    WINEDLLOVERRIDES="mscoree,mshtml=" run_logged "$dir/wineboot.log" "$wine" wineboot -i
  fi
  single_count=$count single_answers "$name" "$host_modes" "$wine" "$dir/single_lines.exe"
  batch_count=$count windows=windows modes=$host_modes batch_answers "$name" "$wine" \
    "$dir/batch_lines.exe"
  # The 64-bit DLL also at the levels below its best (the 32-bit one has
  # only SSE2), each run first shown to be at its level.
  if [ "$name" = win64 ]; then
    local level in_effect best
    best=$("$wine" "$dir/batch_lines.exe" --level | tr -d '\r')
    for level in "${simd_levels[@]}"; do
      [ "$level" = "$best" ] && continue
      in_effect=$(CXFUN_SIMD=$level "$wine" "$dir/batch_lines.exe" --level | tr -d '\r')
      if [ "$in_effect" != "$level" ]; then
        failed=$((failed + 1))
        echo "$name $level: CXFUN_SIMD=$level gives the level $in_effect"
        continue
      fi
      batch_count=$count windows=windows batch_answers "$name-$level" \
        env CXFUN_SIMD="$level" "$wine" "$dir/batch_lines.exe"
    done
  fi
  "$wineserver" -k > "$dir/wineserver.log" 2>&1 || true
}

if wanted win64 || wanted win32; then
  ensure_packages wine64 g++-mingw-w64-x86-64 g++-mingw-w64-i686
fi
if wanted win64; then
  wine=$(find_wine)
  wineserver=$(dirname "$wine")/wineserver
  windows_answers win64 x86_64-w64-mingw32-gcc "$win64" win64 "$lines" "$x86_modes"
fi
if wanted win32; then
  setup_wine32 "$work"
  wine=$wine32
  wineserver=$wineserver32
  windows_answers win32 i686-w64-mingw32-gcc "$win32" win32 "$win32_lines" \
    nearest,upward,downward,towardzero,flush -msse2 -mfpmath=sse
fi

[ "$failed" -eq 0 ]
