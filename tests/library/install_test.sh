#!/usr/bin/env bash
# Builds and runs the programs in examples/ against an installed cxfun: the C
# host found through find_package(cxfun), the C host built with pkg-config
# (and with cxfun-static where the archive is installed), the batch library's
# C host built both ways (target cxfun::batch, and pkg-config cxfun-batch),
# the Python script that loads the library with ctypes and, where the
# installation has the Fortran module, the Fortran host built both ways
# (cxfun::fortran, pkg-config cxfun-fortran) with floating-point traps on;
# each must print its known values. find_package must accept the installed
# MAJOR.MINOR and refuse the next minor version, pkg-config must report the
# version, and every relative link of the installed READMEs must resolve. The
# installed command-line host, when present, must find the library through
# its RUNPATH alone.
#
# Usage: install_test.sh BUILD_DIR EXAMPLES_DIR WORK_DIR VERSION
#          installs BUILD_DIR into WORK_DIR/prefix first
#        install_test.sh --installed PREFIX EXAMPLES_DIR WORK_DIR VERSION
#          uses an installed tree as it is (an unpacked package)
# VERSION is the project version the installed header must carry. CC names
# the C compiler of the library's build (default cc), a cross compiler
# included: its programs run through binfmt_misc, and the Python check, which
# needs a library this machine's Python can load, is then left out. FC names
# the Fortran compiler (default gfortran).
# Build output goes to log files in WORK_DIR; a failure shows their tail.
set -uo pipefail
if [ "${1:-}" = --installed ]; then
  build_dir= prefix=$(realpath "$2")
  shift 2
else
  build_dir=$1
  shift
fi
examples=$(realpath "$1") work=$2 version=$3
cc=${CC:-cc}
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
[ -n "$build_dir" ] && prefix=$work/prefix

failed=0
fail() { failed=1; echo "FAIL $1"; shift; printf '%s\n' "$@" | sed 's/^/     /'; }
step() {  # log-name command... ; runs the command with its output in a log
  local log=$work/$1.log
  shift
  "$@" > "$log" 2>&1 || { fail "$*" "$(tail -n 20 "$log")"; return 1; }
}
expect() {  # what expected-output actual-output
  if [ "$2" = "$3" ]; then echo "PASS $1"; else fail "$1" "expected:" "$2" "got:" "$3"; fi
}

if [ -n "$build_dir" ]; then
  step install cmake --install "$build_dir" --prefix "$prefix" || exit 1
fi
library=$(find "$prefix" -name 'libcxfun.so.*' -type l | head -n 1)
[ -n "$library" ] || { fail "no libcxfun.so.N link under $prefix"; exit 1; }
libdir=$(dirname "$library")

if step cmake-configure cmake -S "$examples/find_package" -B "$work/find_package" \
       -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" &&
   step cmake-build cmake --build "$work/find_package"; then
  expect "find_package host" "cxfun headers $version
sqrt(-4 0) = 0 2
atan(0.3 0.4) = 0.3373704711117763 0.3790868723420221
acosh(3 0) = 1.762747174039086 0" "$(LD_LIBRARY_PATH=$libdir "$work/find_package/cxfun_example" 2>&1)"
fi

# The package's version file: the installed MAJOR.MINOR is accepted, the next
# minor version is not; pkg-config reports the same version.
IFS=. read -r major minor _ <<< "$version"
mkdir -p "$work/version_probe"
printf '%s\n' 'cmake_minimum_required(VERSION 3.20)' 'project(version_probe NONE)' \
  'foreach(wanted IN ITEMS ${WANTED})' '  find_package(cxfun ${wanted} QUIET)' \
  '  if(cxfun_FOUND)' '    message(STATUS "cxfun ${wanted}: ${cxfun_VERSION}")' \
  '  else()' '    message(STATUS "cxfun ${wanted}: refused")' '  endif()' \
  '  unset(cxfun_FOUND)' '  unset(cxfun_VERSION)' '  unset(cxfun_DIR CACHE)' 'endforeach()' \
  > "$work/version_probe/CMakeLists.txt"
if step version-probe cmake -S "$work/version_probe" -B "$work/version_probe/build" \
       -DCMAKE_PREFIX_PATH="$prefix" "-DWANTED=$major.$minor;$major.$((minor + 1))"; then
  expect "find_package accepts $major.$minor and refuses $major.$((minor + 1))" \
    "-- cxfun $major.$minor: $version
-- cxfun $major.$((minor + 1)): refused" \
    "$(grep -- '^-- cxfun ' "$work/version-probe.log")"
fi
expect "pkg-config --modversion cxfun cxfun-batch" "$version
$version" "$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --modversion cxfun cxfun-batch 2>&1)"

mkdir -p "$work/pkg-config"
if step make env PKG_CONFIG_PATH="$libdir/pkgconfig" \
       make -C "$work/pkg-config" -f "$examples/pkg-config/Makefile" CC="$cc"; then
  expect "pkg-config host" "ln(-1) = 0 3.1415926535897931
log10(1000) = 3 0
cdlog(-8, 2) = 2.9999999999999996 4.5323601418271933" \
    "$(LD_LIBRARY_PATH=$libdir "$work/pkg-config/cxfun_logs" 2>&1)"
fi

# The archive through cxfun-static, where it is installed: the same host
# with no libcxfun.so among the libraries it needs.
if [ -f "$libdir/libcxfun.a" ]; then
  mkdir -p "$work/pkg-config-static"
  if step make-static env PKG_CONFIG_PATH="$libdir/pkgconfig" \
         make -C "$work/pkg-config-static" -f "$examples/pkg-config/Makefile" CC="$cc" \
         CXFUN_PC=cxfun-static; then
    static_host=$work/pkg-config-static/cxfun_logs
    expect "pkg-config host linked with cxfun-static" "ln(-1) = 0 3.1415926535897931
log10(1000) = 3 0
cdlog(-8, 2) = 2.9999999999999996 4.5323601418271933
needs no libcxfun" "$(env -u LD_LIBRARY_PATH "$static_host" 2>&1
      readelf -d "$static_host" | grep -q 'NEEDED.*libcxfun' || echo 'needs no libcxfun')"
  fi
fi

# Every relative link of the installed README and examples README names an
# installed file.
for readme in "$prefix"/share/doc/cxfun/README.md "$prefix"/share/doc/cxfun/examples/README.md; do
  missing=
  for target in $(grep -o '](\([^)#]*\))' "$readme" 2>/dev/null | sed 's/^](\(.*\))$/\1/' |
                  grep -v -E '^[a-z]+://'); do
    [ -e "$(dirname "$readme")/$target" ] || missing="$missing $target"
  done
  expect "the links of the installed ${readme#"$prefix"/} resolve" "" \
    "$([ -f "$readme" ] || echo "not installed")$missing"
done

# The batch host: two elements that return, one that stops and one that
# ends with a fatal math error, with the texts the single call would print
# (trailing blanks of the library's lines left out of the comparison).
batch_expected="cxfun_batch_atan: 2 of 4 elements not OK
atan(0.3 0.4) = 0.3373704711117763 0.3790868723420221
atan(0 1) = nan nan  (stop: the single call ends with status 1)
  on standard output (215 bytes):
  |
  |  *** TERMINAL ERROR 5 from ZATAN.  Z =
  |  ***          (0.000000000000000D+00,1.000000000000000D+00) is so close to +i
  |  ***          or -i that all precision is lost because DATAN is nearly
  |  ***          singular.
atan(2 0) = 1.1071487177940904 0
atan(nan 0) = nan nan  (math error: the single call ends with status 3)
  on standard error (52 bytes):
  |
  | run-time error M6201: MATH
  | - sqrt: DOMAIN error"
without_trailing_blanks() { sed 's/[[:space:]]*$//'; }
if step batch-cmake-configure cmake -S "$examples/batch" -B "$work/batch" \
       -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" &&
   step batch-cmake-build cmake --build "$work/batch"; then
  expect "batch host through find_package (cxfun::batch)" "$batch_expected" \
    "$(LD_LIBRARY_PATH=$libdir "$work/batch/cxfun_batch_example" 2>&1 | without_trailing_blanks)"
fi
if step batch-pkg-config env PKG_CONFIG_PATH="$libdir/pkgconfig" \
       pkg-config --cflags --libs cxfun-batch; then
  flags=$(cat "$work/batch-pkg-config.log")
  # The flags name the installed headers and the batch library.
  include=$(sed -n 's/^-I\([^ ]*\) .*/\1/p' <<< "$flags")
  if [ -f "$include/cxfun_batch.h" ] && grep -q -w -e '-lcxfun_batch' <<< "$flags"; then
    echo "PASS pkg-config --cflags --libs cxfun-batch: $flags"
  else
    fail "pkg-config --cflags --libs cxfun-batch" "$flags"
  fi
  # shellcheck disable=SC2086
  if step batch-pkg-config-build "$cc" -std=c11 -Wall -Wextra -Werror "$examples/batch/main.c" \
         -o "$work/cxfun_batch_pkg_config" $flags -lm; then
    expect "batch host through pkg-config cxfun-batch" "$batch_expected" \
      "$(LD_LIBRARY_PATH=$libdir "$work/cxfun_batch_pkg_config" 2>&1 | without_trailing_blanks)"
  fi
fi

# The Fortran host, where the installation has the module: through
# find_package(cxfun COMPONENTS fortran) and through pkg-config
# cxfun-fortran, both with floating-point traps on, standard output a pipe.
fortran_expected="cxfun from Fortran
atan(0.3+0.4i) =  3.3737047111177632E-001  3.7908687234202210E-001
log10(1000) =  3.0000000000000000E+000  0.0000000000000000E+000
cdlog(-8, 2) =  2.9999999999999996E+000  4.5323601418271933E+000
asin(z(1,1)) =  5.2359877559829915E-001 -1.1102230246251565E-016
asin(z(2,1)) =  1.5707963267948966E+000 -1.3169578969248166E+000
asin(z(1,2)) =  0.0000000000000000E+000  1.8184464592320668E+000
asin(z(2,2)) = -1.3546256105463583E+000  9.9373046603724269E-001
cxfun_batch_atan: 1 of 4 elements not OK
  atan =  3.3737047111177632E-001  3.7908687234202210E-001
  atan: ended, code 2

 *** TERMINAL ERROR 5 from ZATAN.  Z =
 ***          (0.000000000000000D+00,1.000000000000000D+00) is so close to +i
 ***          or -i that all precision is lost because DATAN is nearly
 ***          singular.
  atan =  1.1071487177940904E+000  0.0000000000000000E+000
  atan =  4.8425449032996620E-001 -2.0058661813123432E-001
status 0"
fc=${FC:-gfortran}
if [ ! -f "$prefix/include/cxfun.mod" ]; then
  echo "SKIP Fortran host: the installation has no Fortran module"
else
  if step fortran-cmake-configure cmake -S "$examples/fortran" -B "$work/fortran" \
         -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_Fortran_COMPILER="$fc" &&
     step fortran-cmake-build cmake --build "$work/fortran"; then
    expect "Fortran host through find_package (cxfun::fortran)" "$fortran_expected" \
      "$(LD_LIBRARY_PATH=$libdir "$work/fortran/cxfun_fortran_example" 2>&1 | without_trailing_blanks
         echo "status ${PIPESTATUS[0]}")"
  fi
  # shellcheck disable=SC2046
  if step fortran-pkg-config-build "$fc" -ffpe-trap=invalid,zero,overflow -Wall -Werror \
         "$examples/fortran/main.f90" -J "$work" -o "$work/cxfun_fortran_pkg_config" \
         $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs cxfun-fortran); then
    expect "Fortran host through pkg-config cxfun-fortran" "$fortran_expected" \
      "$(LD_LIBRARY_PATH=$libdir "$work/cxfun_fortran_pkg_config" 2>&1 | without_trailing_blanks
         echo "status ${PIPESTATUS[0]}")"
  fi
fi

machine() { readelf -h "$1" | sed -n 's/^ *Machine: *//p'; }
if [ "$(machine "$library")" != "$(machine "$BASH")" ]; then
  echo "SKIP Python ctypes script: the library is built for $(machine "$library")"
else
  expect "Python ctypes script" "asin 2.0 0.0 = 1.5707963267948966 -1.3169578969248166
atanh 0.3 0.4 = 0.26149213879567196 0.4088225229163511
log 1000.0 0.0 10.0 = 3.0 0.0
sqrt -4.0 0.0 = 0.0 2.0" "$(python3 "$examples/python/cxfun_ctypes.py" "$library" 2>&1)"
fi

# An AddressSanitizer build's dlopen runs inside the sanitizer's run time,
# so the program's RUNPATH does not apply to it; the check needs an
# uninstrumented host.
if [ -x "$prefix/bin/cxfun" ] && readelf -d "$prefix/bin/cxfun" | grep -q 'NEEDED.*libasan'; then
  echo "SKIP installed command-line host: built with AddressSanitizer"
elif [ -x "$prefix/bin/cxfun" ]; then
  expect "installed command-line host" "2.9999999999999996 0" \
    "$(env -u LD_LIBRARY_PATH "$prefix/bin/cxfun" log 8 0 2 2>&1)"
fi
exit "$failed"
