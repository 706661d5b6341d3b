#!/usr/bin/env bash
# Builds the packages with CPack (Release) and checks them:
#   - Linux .deb and .tar.gz: the file list (tests/packages/linux_files.txt),
#     the .deb's control fields, its shlibs entries and its ldconfig calls,
#     each library's SONAME and exports (libcxfun: the ten functions;
#     libcxfun_batch: the batch functions), stripped ELF files, and the
#     programs in examples/ (the Fortran one included: the Linux packages
#     carry the Fortran module) built and run against each unpacked package;
#   - Windows .zip: the file list (tests/packages/windows_files.txt); for
#     cxfun.dll and cxfun_batch.dll of both architectures no debug sections
#     and no symbol table, the export table (the names of the library's
#     module-definition file, ordinals from 1); the import libraries'
#     symbols; and cxfun.lib and cxfun_batch.lib for real:
#     tests/packages/msvc_host.c, compiled by clang for the MSVC ABI without
#     a C run time and linked by lld-link, for 64-bit x86 against the
#     packaged 64-bit import libraries, run under wine64 with the packaged
#     DLLs, must print the bit patterns that the same source prints on Linux,
#     a few of them known on their own, and get from each batch function the
#     bits of the single function; for 32-bit x86 it must link against the
#     32-bit import libraries and import undecorated names from both DLLs;
#   - the Release DLLs of the build trees carry no debug sections.
# Missing Debian packages are installed with apt-get (scripts/lib/packages.sh).
#
# Usage: scripts/test_packages.sh
# Everything goes to build-packages/ (build trees linux, win32, win64; logs;
# unpacked packages; wine prefix). Ends with "N passed, M failed"; exits
# non-zero on any failure.
set -u

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/packages.sh"
source "$root/scripts/lib/windows.sh"
work=$root/build-packages
mkdir -p "$work"
source "$root/scripts/lib/checks.sh"
check() {  # name expected actual
  if [ "$2" = "$3" ]; then pass "$1"; else fail "$1" "$(diff <(echo "$2") <(echo "$3") | head -n 40)"; fi
}
logged() {  # log command... ; runs the command, its output added to work/log
  "${@:2}" >> "$work/$1" 2>&1
}

# --- packages --------------------------------------------------------------
ensure_packages cmake g++ gfortran make pkg-config python3 dpkg-dev binutils \
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 \
  clang lld llvm wine64 || abort "install the Debian packages the checks need"
wine=$(find_wine)
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(dirname "$wine")/wineserver64

# --- builds and packages ---------------------------------------------------
build() {  # name directory cmake-arguments...
  local name=$1 dir=$work/$2 log=$work/$2
  shift 2
  if run_logged "$log.configure.log" cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
       -DCXFUN_WERROR=ON -DCXFUN_BUILD_TESTS=OFF -DCXFUN_BUILD_BENCH=OFF "$@" &&
     run_logged "$log.build.log" cmake --build "$dir" -j"$(nproc)"; then
    pass "build $name"
  else
    abort "build $name"
  fi
}
package() {  # name directory
  rm -rf "$work/$2/packages"
  if (cd "$work/$2" && cpack) > "$work/$2.cpack.log" 2>&1; then
    pass "package $1"
  else
    abort "package $1" "see $work/$2.cpack.log" "$(tail -n 15 "$work/$2.cpack.log")"
  fi
}
build "Linux libraries, Fortran module and command-line host" linux \
  -DCXFUN_BUILD_FORTRAN=ON -DCXFUN_REQUIRE_ALL_PARTS=ON
package "Linux .deb and .tar.gz" linux
build "32-bit cxfun.dll" win32 -DCXFUN_BUILD_TOOLS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-i686.cmake"
build "64-bit cxfun.dll" win64 -DCXFUN_BUILD_TOOLS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DCXFUN_PACKAGE_WIN32_BUILD_DIR="$work/win32"
package "Windows .zip with both DLLs" win64
# The export lists, from the module-definition files the build writes from
# the libraries' one list each.
read_exports "$work/win64/cxfun_batch.def" || abort "the batch export list of the 64-bit build"
batch_exports=$cxfun_exports
read_exports "$work/win64/cxfun.def" || abort "the export list of the 64-bit build"
single_exports=$cxfun_exports

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/linux/CMakeCache.txt")
major=${version%%.*}

# Files and symbolic links under a folder, one per line, sorted.
tree_list() {
  (cd "$1" && find . -mindepth 1 \( -type f -printf '%P\n' \) -o \( -type l -printf '%P -> %l\n' \)) |
    LC_ALL=C sort
}
# A list file without its comment lines, with the version filled in.
expected_list() {
  grep -v '^#' "$1" | sed -e "s/@VERSION@/$version/g" -e "s/@MAJOR@/$major/g"
}
# Unpacks an archive (.tar.gz or .zip) into a fresh folder.
unpack() {  # archive folder
  rm -rf "$2" && mkdir -p "$2" && (cd "$2" && cmake -E tar xf "$1")
}

# --- Linux packages --------------------------------------------------------
deb=$(ls "$work"/linux/packages/*.deb 2>/dev/null | head -1)
tgz=$(ls "$work"/linux/packages/*.tar.gz 2>/dev/null | head -1)
[ -n "$deb" ] && [ -n "$tgz" ] || abort "Linux packages made" "$(ls "$work/linux/packages")"
linux_expected=$(expected_list "$root/tests/packages/linux_files.txt" | LC_ALL=C sort)

rm -rf "$work/deb" && mkdir -p "$work/deb" && dpkg-deb -x "$deb" "$work/deb/root" &&
  dpkg-deb -e "$deb" "$work/deb/control"
check ".deb: files under /usr" "$linux_expected" "$(tree_list "$work/deb/root/usr")"
check ".deb: nothing outside /usr" "usr" "$(ls "$work/deb/root")"
unpack "$tgz" "$work/tgz"
tgz_top=$work/tgz/$(ls "$work/tgz" | head -1)
check ".tar.gz: one top folder with the files" "$(basename "$tgz" .tar.gz)
$linux_expected" "$(ls "$work/tgz"; tree_list "$tgz_top")"

fields=$(dpkg-deb -f "$deb" Package Version Architecture)
check ".deb: name, version and architecture" "Package: cxfun
Version: $version
Architecture: $(dpkg --print-architecture)" "$fields"
depends=$(dpkg-deb -f "$deb" Depends)
if grep -q -E '(^|, )libc6 \(>= [0-9.]+\)' <<< "$depends"; then
  pass ".deb: depends on the C library by version ($depends)"
else
  fail ".deb: depends on the C library by version" "Depends: $depends"
fi
check ".deb: shlibs entries for libcxfun.so.$major and libcxfun_batch.so.$major" \
  "libcxfun $major cxfun (>= $version)
libcxfun_batch $major cxfun (>= $version)" "$(LC_ALL=C sort "$work/deb/control/shlibs" 2>&1)"
if grep -q -x $'\tldconfig' "$work/deb/control/postinst" 2>/dev/null &&
   grep -q -x $'\tldconfig' "$work/deb/control/postrm" 2>/dev/null; then
  pass ".deb: ldconfig runs after installation and removal"
else
  fail ".deb: ldconfig runs after installation and removal" "$(cat "$work/deb/control/postinst" 2>&1)"
fi

for tree in "$work/deb/root/usr" "$tgz_top"; do
  kind=.deb
  [ "$tree" = "$tgz_top" ] && kind=.tar.gz
  for pair in "libcxfun:$single_exports" "libcxfun_batch:$batch_exports"; do
    name=${pair%%:*} exports=${pair#*:}
    library=$tree/lib/$name.so.$version
    check "$kind: SONAME $name.so.$major" "SONAME $name.so.$major" \
      "$(objdump -p "$library" 2>&1 | sed -n 's/^ *SONAME *\(.*\)$/SONAME \1/p')"
    check "$kind: $name exports its functions and nothing else" \
      "$(tr ' ' '\n' <<< "$exports" | LC_ALL=C sort)" \
      "$(nm -D --defined-only "$library" 2>&1 | awk '{print $NF}' | LC_ALL=C sort)"
  done
  unstripped=
  for file in "$tree/lib/libcxfun.so.$version" "$tree/lib/libcxfun_batch.so.$version" "$tree/bin/cxfun"; do
    if objdump -h "$file" | grep -q -E '\.debug_|\.symtab' || nm "$file" 2>&1 | grep -q -v 'no symbols'; then
      unstripped="$unstripped $file"
    fi
  done
  check "$kind: libraries and host stripped" "" "$unstripped"
  if bash "$root/tests/library/install_test.sh" --installed "$tree" "$root/examples" \
       "$work/examples${kind}" "$version" > "$work/examples${kind}.log" 2>&1; then
    pass "$kind: examples built and run against the unpacked package"
  else
    fail "$kind: examples built and run against the unpacked package" "$(cat "$work/examples${kind}.log")"
  fi
done

# --- Windows package -------------------------------------------------------
zip=$(ls "$work"/win64/packages/*.zip 2>/dev/null | head -1)
[ -n "$zip" ] || abort "Windows .zip made" "$(ls "$work/win64/packages")"
unpack "$zip" "$work/zip"
check ".zip: one top folder with the files" "$(basename "$zip" .zip)
$(expected_list "$root/tests/packages/windows_files.txt" | LC_ALL=C sort)" \
  "$(ls "$work/zip"; tree_list "$work/zip/$(basename "$zip" .zip)")"
zip_top=$work/zip/$(basename "$zip" .zip)

for arch in x86 x64; do
  case $arch in
    x86) prefix=i686-w64-mingw32 format=pei-i386 underscore=_ build=win32 ;;
    x64) prefix=x86_64-w64-mingw32 format=pei-x86-64 underscore= build=win64 ;;
  esac
  for pair in "cxfun:$single_exports" "cxfun_batch:$batch_exports"; do
    name=${pair%%:*} cxfun_exports=${pair#*:}
    dll=$zip_top/$arch/bin/$name.dll
    dump=$($prefix-objdump -p "$dll" 2>&1)
    if grep -q "file format $format" <<< "$dump"; then
      pass ".zip $arch: $name.dll is $format"
    else
      fail ".zip $arch: $name.dll is $format" "$(grep -m1 'file format' <<< "$dump")"
    fi
    check ".zip $arch: $name.dll has no debug sections and no symbols" "no symbols" \
      "$($prefix-objdump -h "$dll" | grep -o '\.debug_[a-z_]*'; $prefix-objdump -t "$dll" | grep -o 'no symbols')"
    check ".zip $arch: $name.dll exports the names of $name.def, ordinals from 1" \
      "$(expected_export_table)" "$(export_table "$dump")"
    check "build $build: the Release $name.dll has no debug sections" "" \
      "$($prefix-objdump -h "$work/$build/$name.dll" | grep -o '\.debug_[a-z_]*')"

    # The MSVC import library names each function as Microsoft's compiler
    # refers to a C function of that architecture: with a leading underscore
    # on 32-bit x86, plain on 64-bit, each with its __imp_ pointer.
    expected_symbols=$(for n in $cxfun_exports; do echo "${underscore}$n"; echo "__imp_${underscore}$n"; done |
      LC_ALL=C sort)
    check ".zip $arch: $name.lib defines the import symbols" "$expected_symbols" \
      "$(llvm-nm "$zip_top/$arch/lib/$name.lib" 2>&1 | awk '$2 == "T" {print $3}' | LC_ALL=C sort)"
    missing=
    gnu_symbols=$(llvm-nm "$zip_top/$arch/lib/lib$name.dll.a" 2>&1)
    for n in $cxfun_exports; do
      grep -q -E " __imp_${underscore}$n\$" <<< "$gnu_symbols" || missing="$missing $n"
    done
    check ".zip $arch: lib$name.dll.a imports the functions" "" "$missing"
    check ".zip $arch: $name.def is the one the build wrote" "" \
      "$(cmp "$work/$build/$name.def" "$zip_top/$arch/lib/$name.def" 2>&1)"
  done
done

# --- an MSVC-ABI host linked against cxfun.lib and cxfun_batch.lib -----------
host=$work/msvc
rm -rf "$host" && mkdir -p "$host"
# Import libraries for the three KERNEL32 functions the host calls; on 32-bit
# x86 they are __stdcall, named with the size of their arguments.
printf 'LIBRARY kernel32.dll\nEXPORTS\n  ExitProcess\n  GetStdHandle\n  WriteFile\n' > "$host/kernel32_x64.def"
printf 'LIBRARY kernel32.dll\nEXPORTS\n  ExitProcess@4\n  GetStdHandle@4\n  WriteFile@20\n' > "$host/kernel32_x86.def"
msvc_host() {  # arch clang-target lld-machine dlltool-machine
  local arch=$1 dir=$host/$1
  mkdir -p "$dir"
  logged "msvc/$arch.log" llvm-dlltool -m "$4" -k -d "$host/kernel32_$arch.def" -l "$dir/kernel32.lib" &&
  logged "msvc/$arch.log" clang --target="$2" -std=c11 -O2 -Wall -Wextra -Werror -ffreestanding \
    -fno-stack-protector -msse2 -I"$zip_top/$arch/include" -c "$root/tests/packages/msvc_host.c" \
    -o "$dir/host.obj" &&
  logged "msvc/$arch.log" lld-link /nologo /machine:"$3" /entry:start /subsystem:console /nodefaultlib \
    /out:"$dir/host.exe" "$dir/host.obj" "$zip_top/$arch/lib/cxfun.lib" \
    "$zip_top/$arch/lib/cxfun_batch.lib" "$dir/kernel32.lib"
}
# "DLL: name" lines of a program's import table, sorted.
imports() {
  "$1" -p "$2" | awk '/^[[:space:]]*DLL Name:/ {dll = $3; next}
    dll != "" && /^[[:space:]]*[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+[A-Za-z_]/ {print dll ": " $3}
    /^$/ {dll = ""}' | LC_ALL=C sort
}
# The host calls the ten functions of each library; cxfun_batch_message it
# does not call.
expected_imports=$(for n in $single_exports; do echo "cxfun.dll: $n"; done
  for n in $batch_exports; do [ "$n" = cxfun_batch_message ] || echo "cxfun_batch.dll: $n"; done
  printf 'kernel32.dll: %s\n' ExitProcess GetStdHandle WriteFile)
expected_imports=$(LC_ALL=C sort <<< "$expected_imports")

if msvc_host x86 i686-pc-windows-msvc x86 i386; then
  pass "32-bit MSVC-ABI host links against cxfun.lib and cxfun_batch.lib"
  check "32-bit MSVC-ABI host imports the undecorated names" "$expected_imports" \
    "$(imports i686-w64-mingw32-objdump "$host/x86/host.exe")"
else
  fail "32-bit MSVC-ABI host links against cxfun.lib and cxfun_batch.lib" "$(tail -n 15 "$work/msvc/x86.log")"
fi

if msvc_host x64 x86_64-pc-windows-msvc x64 i386:x86-64; then
  pass "64-bit MSVC-ABI host links against cxfun.lib and cxfun_batch.lib"
  check "64-bit MSVC-ABI host imports only cxfun.dll, cxfun_batch.dll and KERNEL32" "$expected_imports" \
    "$(imports x86_64-w64-mingw32-objdump "$host/x64/host.exe")"
  # The reference: the same source on Linux against the unpacked .deb.
  if logged msvc/linux.log cc -std=c11 -O2 -Wall -Wextra -Werror -I"$work/deb/root/usr/include" \
       "$root/tests/packages/msvc_host.c" -o "$host/linux_host" -L"$work/deb/root/usr/lib" \
       -lcxfun -lcxfun_batch; then
    LD_LIBRARY_PATH=$work/deb/root/usr/lib "$host/linux_host" > "$host/linux.out" 2>&1
    echo "status $?" >> "$host/linux.out"
  else
    echo "the Linux host did not build: $(tail -n 5 "$work/msvc/linux.log")" > "$host/linux.out"
  fi
  cp "$zip_top/x64/bin/cxfun.dll" "$zip_top/x64/bin/cxfun_batch.dll" "$host/x64/"
  export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
  unset DISPLAY WAYLAND_DISPLAY
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot -i > "$work/wineboot.log" 2>&1
  fi
  wine_prefix_used=1
  (cd "$host/x64" && timeout 120 "$wine" host.exe > "$host/wine.out" 2> "$host/wine.err")
  echo "status $?" >> "$host/wine.out"
  # Lines known on their own: sqrt(-4) = 2i and log10(1000) = 3 exactly, the
  # arctangent of 0.3 + 0.4i (0.3373704711117763, 0.3790868723420221), the
  # same from the batch with code 0, and the batch's element at i: code 2
  # and the default NaN in both parts.
  known=$'sqrt 0000000000000000 4000000000000000\nlog 4008000000000000 0000000000000000\natan 3fd5977a5103ea92 3fd842f595c35286\nbatch_sqrt 0000000000000000 4000000000000000 0\nbatch_log 4008000000000000 0000000000000000 0\natan[1] fff8000000000000 fff8000000000000 2\natan[2] 3fd5977a5103ea92 3fd842f595c35286 0'
  check "64-bit MSVC-ABI host under wine64 gets the known values" "$known" \
    "$(grep -x -F "$known" "$host/wine.out")"
  # Each batch line "batch_name re im 0" against the single line "name re im".
  check "64-bit MSVC-ABI host under wine64: each batch function gives the single function's bits" \
    "$(grep -E '^(sqrt|ln|log|cdlog|asin|acos|atan|asinh|acosh|atanh) ' "$host/wine.out" | sed 's/$/ 0/')" \
    "$(sed -n 's/^batch_//p' "$host/wine.out")"
  if grep -q -x 'status 0' "$host/linux.out" && [ "$(wc -l < "$host/linux.out")" -eq 24 ]; then
    check "64-bit MSVC-ABI host under wine64 gets the Linux library's bits" \
      "$(cat "$host/linux.out")" "$(cat "$host/wine.out")"
  else
    fail "64-bit MSVC-ABI host under wine64 gets the Linux library's bits" \
      "reference run failed:" "$(cat "$host/linux.out")"
  fi
else
  fail "64-bit MSVC-ABI host links against cxfun.lib" "$(tail -n 15 "$work/msvc/x64.log")"
fi

finish
