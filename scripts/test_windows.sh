#!/usr/bin/env bash
# Builds the Windows libraries cxfun.dll and cxfun_batch.dll for 32-bit and
# 64-bit x86 with Debian's MinGW-w64 cross compilers and checks them:
#   - all four DLLs statically: export table (the names of the build's
#     cxfun.def or cxfun_batch.def, ordinals 1 to N in alphabetical order,
#     nothing else), the DLLs they import (system DLLs only) and no x87
#     arithmetic; for the 32-bit ones also a PE32 image with its import
#     library, exports that leave the arguments to the caller, and SSE2
#     double arithmetic;
#   - both DLLs, with CTest in each Windows build: the process-level table
#     tests/windows/process_cases.cmake under wine64 and under wine32 (whose
#     32-bit loader runs under qemu-i386, scripts/lib/windows.sh), compared
#     byte for byte with the same rows run against the Linux libcxfun.so;
#   - the message box of a windowed host on a virtual display (Xvfb), with
#     the 64-bit DLL.
# Missing Debian packages are installed with apt-get (scripts/lib/packages.sh).
#
# Usage: scripts/test_windows.sh [--build-type Release|Debug] [--linux-lib PATH]
#   --linux-lib  compare with this libcxfun.so instead of building one in
#                build-windows/linux
# Build directories: build-win32, build-win64, build-windows (Linux side,
# wine prefixes, logs). Ends with "N passed, M failed", counting each CTest
# test as one check; exits non-zero on any failure.
set -u

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/packages.sh"
source "$root/scripts/lib/binfmt.sh"
source "$root/scripts/lib/windows.sh"
build_type=Release
linux_lib=
while [ $# -gt 0 ]; do
  case "$1" in
    --build-type) build_type=$2; shift 2 ;;
    --linux-lib) linux_lib=$(realpath "$2"); shift 2 ;;
    *) echo "usage: $0 [--build-type Release|Debug] [--linux-lib PATH]" >&2; exit 2 ;;
  esac
done

work=$root/build-windows
win32=$root/build-win32
win64=$root/build-win64
jobs=$(nproc)
mkdir -p "$work"
source "$root/scripts/lib/checks.sh"

# --- packages --------------------------------------------------------------
ensure_packages g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 \
  wine64 cmake g++ xvfb xdotool || abort "install the Debian packages the checks need"
wine=$(find_wine)
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(dirname "$wine")/wineserver64
# The 32-bit build's tests run under wine32; a failed set-up is one failed
# check, and the 32-bit DLL is still built and checked statically.
if setup_wine32 "$work" > "$work/wine32-setup.log" 2>&1; then
  wine32_ready=1
else
  wine32_ready=
  fail "wine32 under qemu-i386" "$(tail -n 15 "$work/wine32-setup.log")"
fi

# --- builds ----------------------------------------------------------------
build() {  # name directory cmake-arguments...
  local name=$1 dir=$2 log
  shift 2
  log=$work/$(basename "$dir")
  if run_logged "$log.configure.log" cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="$build_type" \
       -DCXFUN_WERROR=ON -DCXFUN_BUILD_TOOLS=OFF "$@" &&
     run_logged "$log.build.log" cmake --build "$dir" -j"$jobs"; then
    pass "build $name"
  else
    abort "build $name"
  fi
}
if [ -z "$linux_lib" ]; then
  build "Linux libcxfun.so" "$work/linux" -DCXFUN_BUILD_TESTS=OFF
  linux_lib=$work/linux/libcxfun.so
fi
if run_logged "$work/host.log" cc -std=c11 -O2 -Wall -Wextra -Werror \
     "$root/tests/windows/host_dll.c" -o "$work/host_dll" -ldl -lm; then
  pass "build Linux host"
else
  abort "build Linux host"
fi
# The process table of each Windows build runs its hosts under wine (the
# emulator) in a prefix of build-windows, and the rows that run on both
# platforms also run the Linux host with the Linux library.
windows_tests=(-DCXFUN_BUILD_TESTS=ON -DCXFUN_REQUIRE_ALL_PARTS=ON
  -DCXFUN_LINUX_HOST="$work/host_dll" -DCXFUN_LINUX_LIBRARY="$linux_lib")
build "32-bit cxfun.dll and Windows hosts" "$win32" "${windows_tests[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-i686.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$wine32" -DCXFUN_WINEPREFIX="$work/wineprefix32"
build "64-bit cxfun.dll and Windows hosts" "$win64" "${windows_tests[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" -DCXFUN_WINEPREFIX="$work/wineprefix"

# --- static checks of the DLLs ---------------------------------------------
# static_checks BITS NAME: the checks of NAME.dll in the BITS-bit build
# against the names of its NAME.def.
static_checks() {
  local bits=$1 name=$2 dir objdump
  if [ "$bits" = 32 ]; then
    dir=$win32 objdump=i686-w64-mingw32-objdump
  else
    dir=$win64 objdump=x86_64-w64-mingw32-objdump
  fi
  local dll=$dir/$name.dll label="$bits-bit $name.dll"
  if ! read_exports "$dir/$name.def"; then
    fail "$label: the export list of $name.def"
    return
  fi
  local dump names=$cxfun_exports count
  dump=$("$objdump" -p "$dll")
  count=$(wc -w <<< "$names")

  if [ "$bits" = 32 ]; then
    if grep -q 'file format pei-i386' <<< "$dump" && grep -q '^Magic[[:space:]]*010b' <<< "$dump" &&
       [ -f "$dir/lib$name.dll.a" ]; then
      pass "$label: PE32 image for i386 with its import library"
    else
      fail "$label: PE32 image for i386 with its import library" "$(grep -m2 -e 'file format' -e '^Magic' <<< "$dump")"
    fi
  fi

  local exports expected tables
  exports=$(export_table "$dump")
  expected=$(expected_export_table)
  tables=$(grep -c -e "Export Address Table[[:space:]]*$(printf '%08x' "$count")\$" \
    -e "Name Pointer/Ordinal\] Table[[:space:]]*$(printf '%08x' "$count")\$" <<< "$dump")
  if [ "$exports" = "$expected" ] && [ "$tables" = 2 ]; then
    pass "$label: exports are the $count names of $name.def with ordinals 1 to $count and nothing else"
  else
    fail "$label: exports are the $count names of $name.def with ordinals 1 to $count and nothing else" \
      "got:" "$exports"
  fi

  local imports foreign
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<< "$dump")
  foreign=$(grep -v -i -x -e 'KERNEL32.dll' -e 'msvcrt.dll' -e 'ucrtbase.dll' -e 'USER32.dll' \
    -e 'api-ms-win-.*\.dll' <<< "$imports")
  if [ -n "$imports" ] && [ -z "$foreign" ]; then
    pass "$label: imports only system DLLs ($(echo $imports))"
  else
    fail "$label: imports only system DLLs" "imports:" "$imports"
  fi

  # No x87 arithmetic anywhere in the DLL, the C run time's parts linked in
  # included: its results would depend on the x87 control word, which the
  # library neither reads nor sets per call. The x87 unit may only move
  # doubles (the 32-bit calling convention returns them on its stack) and
  # have its control and status word saved, set or cleared (DllMain and the
  # C run time's start-up code do). "fs" and "gs" alone are segment
  # prefixes, which objdump prints where it decodes data in the code section
  # (the constructor list) as instructions.
  local x87
  x87=$("$objdump" -d --no-show-raw-insn "$dll" | awk -F'\t' '
    /^[0-9a-f]+ <.*>:$/ {function_name = $0}
    /^ *[0-9a-f]+:\t/ {
      split($2, words, " ")
      m = words[1]
      if (m ~ /^f/ && m !~ /^(fs|gs|fldl?|flds|fldz|fld1|fstl?|fsts|fstpl?|fstps|fxch|fldcw|fn?stcw|fn?stsw|fn?init|fn?clex|fldenv|fn?stenv|fwait|fxsave|fxrstor)$/) {
        print function_name " " $2
      }
    }')
  if [ -z "$x87" ]; then
    pass "$label: no x87 arithmetic"
  else
    fail "$label: no x87 arithmetic" "$(head -n 20 <<< "$x87")"
  fi

  [ "$bits" = 32 ] || return 0
  # The caller removes the arguments: every export returns with a plain
  # "ret", never with "ret $n", which would pop them itself. An export that
  # ends in a sibling call (a jump to a function of the library, whose
  # return is the export's) is judged by that function's returns.
  local n code target bad_calls=
  function_code() {
    "$objdump" -d --no-show-raw-insn --disassemble="$1" "$dll" | sed -n '/^[0-9a-f]* <'"$1"'>:/,/^$/p'
  }
  for n in $names; do
    code=$(function_code "_$n")
    target=$(grep -o -E 'jmp +[0-9a-f]+ <[^+>]+>' <<< "$code" | tail -n 1 | sed 's/.*<\(.*\)>/\1/')
    if ! grep -q -w 'ret' <<< "$code" && [ -n "$target" ]; then
      code=$(function_code "$target")
    fi
    if ! grep -q -w 'ret' <<< "$code" || grep -q -E 'ret[[:space:]]+\$' <<< "$code"; then
      bad_calls="$bad_calls $n"
    fi
  done
  if [ -z "$bad_calls" ]; then
    pass "$label: exports leave the arguments to the caller"
  else
    fail "$label: exports leave the arguments to the caller" "offending:$bad_calls"
  fi

  # Doubles are computed in SSE2 registers: a build without -msse2
  # -mfpmath=sse has no scalar SSE2 arithmetic at all.
  local sse2
  sse2=$("$objdump" -d --no-show-raw-insn "$dll" | grep -c -E '\s(mulsd|addsd|divsd)\s')
  if [ "$sse2" -gt 0 ]; then
    pass "$label: double arithmetic in SSE2 ($sse2 mulsd/addsd/divsd)"
  else
    fail "$label: double arithmetic in SSE2" "no mulsd, addsd or divsd in the DLL"
  fi
}
for bits in 32 64; do
  for name in cxfun cxfun_batch; do static_checks "$bits" "$name"; done
done

# --- process table ---------------------------------------------------------
# ctest_checks DIRECTORY: runs the CTest tests of a Windows build, the rows of
# the process table, and counts each as a check, with the output of a failed
# one as its detail; a run that reports no result at all is a failure too.
ctest_checks() {
  local dir=$1 log line name results=0
  log=$work/$(basename "$dir").ctest.log
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$jobs" > "$log" 2>&1
  local status=$?
  while IFS= read -r line; do
    [[ $line =~ ^\ *[0-9]+/[0-9]+\ Test\ +#[0-9]+:\ (.*[^ .])\ \.+\ *(.*)$ ]] || continue
    name=${BASH_REMATCH[1]}
    results=$((results + 1))
    if [[ ${BASH_REMATCH[2]} == Passed* ]]; then
      pass "$name"
    else
      # With --output-on-failure the test's output follows its result line.
      fail "$name" "${BASH_REMATCH[2]}" "$(awk -v line="$line" '
        found && (/^ *Start +[0-9]+: / || /^ *[0-9]+\/[0-9]+ Test +#/ || /tests passed/) {exit}
        found {print}
        $0 == line {found = 1}' "$log")"
    fi
  done < "$log"
  if [ "$status" != 0 ] && [ "$results" = 0 ]; then
    fail "ctest in $dir" "$(tail -n 30 "$log")"
  fi
}

ctest_checks "$win64"
WINEPREFIX=$work/wineprefix "$wineserver" -k 2>/dev/null
if [ -n "$wine32_ready" ]; then
  ctest_checks "$win32"
  WINEPREFIX=$work/wineprefix32 "$wineserver32" -k 2>/dev/null
fi
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
wine_prefix_used=1
unset DISPLAY WAYLAND_DISPLAY
out_dir=$work/out
rm -rf "$out_dir"
mkdir -p "$out_dir"

# --- the message box of a windowed host -------------------------------------
# On a virtual display the box appears with the caption "run-time error ",
# holds the process until it is answered, and nothing is written to standard
# error; after OK the process ends with status 3 through ordinary exit
# processing. (The box's text is not read back here.)
box_test() {
  local window status pid watchdog
  "$wine" host_dll_gui.exe cxfun.dll log:2:0:-2 > "$out_dir/box.out" 2> "$out_dir/box.err" &
  pid=$!
  window=$(timeout 60 xdotool search --sync --name '^run-time error $' 2>> "$out_dir/xdotool.log" |
    head -1)
  sleep 1
  if [ -n "$window" ] && kill -0 "$pid" 2>/dev/null; then echo "box shown, process waiting"; fi
  [ -n "$window" ] && xdotool key --window "$window" Return 2>> "$out_dir/xdotool.log"
  (sleep 30; kill "$pid" 2>/dev/null) &
  watchdog=$!
  wait "$pid"
  status=$?
  kill "$watchdog" 2>/dev/null
  echo "status $status"
  grep -q 'run-time error' "$out_dir/box.err" && echo "message also on standard error"
  tr -d '\r' < "$out_dir/box.out" | grep -q -x 'host: exit handler ran' && echo "exit handler ran"
}
# Wine's desktop process must start afresh to see the display.
"$wineserver" -k 2>/dev/null
"$wineserver" -w 2>/dev/null
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3> "$work/xvfb.display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/xvfb.display" ] && break; sleep 0.2; done
if [ -s "$work/xvfb.display" ]; then
  box=$(cd "$win64" && DISPLAY=:$(head -1 "$work/xvfb.display") box_test)
else
  box="Xvfb did not start: $(tail -3 "$work/xvfb.log")"
fi
"$wineserver" -k 2>/dev/null
"$wineserver" -w 2>/dev/null
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
if [ "$box" = $'box shown, process waiting\nstatus 3\nexit handler ran' ]; then
  pass "wine64: windowed host shows the message box"
else
  fail "wine64: windowed host shows the message box" "$box" "xdotool: $(cat "$out_dir/xdotool.log")"
fi

finish
