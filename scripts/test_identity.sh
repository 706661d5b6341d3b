#!/usr/bin/env bash
# The cross-platform identity check: one fixed-seed corpus of input lines over
# all ten functions (tools/identity/generate_corpus.cpp), answered with the
# exact bit patterns of every result by
#   x86-64       the native build's cxfun --bits,
#   x86-64 -FMA  the same program with the C library's FMA and AVX2 variants
#                hidden (as on a CPU without them),
#   aarch64      the aarch64 build's cxfun --bits under qemu-aarch64,
#   win64        the 64-bit cxfun.dll through tests/windows/host_lines.c, wine64,
#   win32        the 32-bit cxfun.dll the same way under wine32 and qemu-i386
#                (the first WIN32_LINES lines: it is slow under emulation).
# Every answer must be byte-identical to the x86-64 one. On a difference the
# first differing lines are printed with their input.
#
#   scripts/test_identity.sh [--native DIR] [--aarch64 DIR] [--win64 DIR] [--win32 DIR]
#                            [--lines N] [--win32-lines N] [--only PLATFORM,...]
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
lines=1000000 win32_lines=100000 only=x86-64-nofma,aarch64,win64,win32
while [ $# -gt 0 ]; do
  case "$1" in
    --native) native=$2 ;;
    --aarch64) aarch64=$2 ;;
    --win64) win64=$2 ;;
    --win32) win32=$2 ;;
    --lines) lines=$2 ;;
    --win32-lines) win32_lines=$2 ;;
    --only) only=$2 ;;
    *) echo "usage: $0 [--native DIR] [--aarch64 DIR] [--win64 DIR] [--win32 DIR] [--lines N] [--win32-lines N] [--only LIST]" >&2; exit 2 ;;
  esac
  shift 2
done
wanted() { [[ ",$only," == *",$1,"* ]]; }

work=$root/build-identity
mkdir -p "$work"
corpus=$work/corpus.txt
reference=$work/x86-64.txt
failed=0

"$native/cxfun_generate_corpus" "$lines" > "$corpus"
"$native/cxfun" --bits < "$corpus" > "$reference"
echo "x86-64: $lines lines answered, sha256 $(sha256sum < "$reference" | cut -c1-64)"

# compare NAME OUTPUT [LINES]: OUTPUT against the first LINES lines of the
# x86-64 answers.
compare() {
  local name=$1 output=$2 count=${3:-$lines}
  if cmp -s "$output" <(head -n "$count" "$reference"); then
    echo "$name: $count lines identical to x86-64"
    return 0
  fi
  failed=$((failed + 1))
  echo "$name: DIFFERS from x86-64 ($(wc -l < "$output") lines answered of $count); first differences (input, x86-64, $name):"
  paste -d '|' <(head -n "$count" "$corpus") <(head -n "$count" "$reference") "$output" |
    awk -F'|' '$2 != $3 && n < 10 {print "  " $1 "  |  " $2 "  |  " $3; ++n}'
  echo "  $(diff <(head -n "$count" "$reference") "$output" | grep -c '^>' || true) lines differ"
}

if wanted x86-64-nofma; then
  GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA "$native/cxfun" --bits < "$corpus" > "$work/x86-64-nofma.txt"
  compare "x86-64 without FMA" "$work/x86-64-nofma.txt"
fi

if wanted aarch64; then
  read -r magic mask < <(binfmt_pattern aarch64)
  register_binfmt qemu-aarch64 /usr/bin/qemu-aarch64 "$magic" "$mask"
  "$aarch64/cxfun" --bits < "$corpus" > "$work/aarch64.txt"
  compare "aarch64" "$work/aarch64.txt"
fi

# windows_answers NAME COMPILER DLL WINE_ARCH LINES: builds the line host
# beside a copy of DLL and answers the first LINES lines under wine.
windows_answers() {
  local name=$1 compiler=$2 dll=$3 arch=$4 count=$5 dir=$work/$1
  mkdir -p "$dir"
  run_logged "$dir/host.log" "$compiler" -std=c11 -O2 -Wall -Wextra -Werror -static \
    tests/windows/host_lines.c -o "$dir/host_lines.exe"
  cp "$dll" "$dir/cxfun.dll"
  export WINEPREFIX=$dir/prefix WINEARCH=$arch WINEDEBUG=-all
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    WINEDLLOVERRIDES="mscoree,mshtml=" run_logged "$dir/wineboot.log" "$wine" wineboot -i
  fi
  head -n "$count" "$corpus" | "$wine" "$dir/host_lines.exe" > "$dir/answers.txt"
  "$wineserver" -k 2>/dev/null || true
  compare "$name" "$dir/answers.txt" "$count"
}

if wanted win64 || wanted win32; then
  ensure_packages wine64 g++-mingw-w64-x86-64 g++-mingw-w64-i686
fi
if wanted win64; then
  wine=$(find_wine)
  wineserver=$(dirname "$wine")/wineserver
  windows_answers win64 x86_64-w64-mingw32-gcc "$win64/cxfun.dll" win64 "$lines"
fi
if wanted win32; then
  setup_wine32 "$work"
  wine=$wine32
  wineserver=$wineserver32
  windows_answers win32 i686-w64-mingw32-gcc "$win32/cxfun.dll" win32 "$win32_lines"
fi

[ "$failed" -eq 0 ]
