#!/usr/bin/env bash
# The Python package's ways of installation, each checked by importing it
# (its pytest suite runs in the build tree under ctest, python.pytest):
#   - pip: `pip install --no-build-isolation .` in a virtual environment made
#     with --system-site-packages, with numpy and scikit-build-core from
#     Debian and no package index (--no-index); the whole pytest suite then
#     runs on the installed package, from outside the source tree;
#   - CMake: `cmake --install` of the build tree into a fresh prefix (the
#     package in lib/python3.X/site-packages, its module finding
#     libcxfun_batch in the prefix's lib through its RUNPATH), and with
#     DESTDIR into /usr/local (lib/python3.X/dist-packages, Debian's path);
#   - CPack: the build tree's .debs, cxfun with the same files as without the
#     Python package and python3-cxfun with only the package under
#     /usr/lib/python3/dist-packages, depending on this version of cxfun;
#     both unpacked into one folder, the package imports from there.
# Missing Debian packages are installed with apt-get (scripts/lib/packages.sh;
# python3-scikit-build-core from bookworm-backports).
#
# Usage: scripts/test_python.sh [BUILD_DIR]
# BUILD_DIR (default build-test-release) is a built tree configured with
# -DCXFUN_BUILD_PYTHON=ON and the tools (the corpus generator and the ending
# table that the tests use). Everything else goes to build-python/. Ends with
# "N passed, M failed"; exits non-zero on any failure.
set -u

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/packages.sh"
work=$root/build-python
source "$root/scripts/lib/checks.sh"
check() {  # name expected actual
  if [ "$2" = "$3" ]; then pass "$1"; else fail "$1" "$(diff <(echo "$2") <(echo "$3") | head -n 40)"; fi
}

ensure_packages cmake g++ make dpkg-dev python3 python3-dev python3-numpy python3-pytest \
  python3-dask python3-distributed python3-venv python3-pip ||
  abort "install the Debian packages the checks need"
ensure_packages_from bookworm-backports python3-scikit-build-core ||
  abort "install python3-scikit-build-core from bookworm-backports"

build=$(realpath "${1:-$root/build-test-release}")
grep -q '^CXFUN_BUILD_PYTHON:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null ||
  abort "build tree $build configured with -DCXFUN_BUILD_PYTHON=ON"
python=/usr/bin/python3
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
python_version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
suffix=$("$python" -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
rm -rf "$work" && mkdir -p "$work"

# The tests' tools come from the build tree, whatever package they test.
export CXFUN_TEST_SINGLE_LIBRARY=$build/libcxfun.so
export CXFUN_TEST_GENERATE_CORPUS=$build/cxfun_generate_corpus
export CXFUN_TEST_ENDING_TABLE=$build/cxfun_ending_table
export CXFUN_TEST_EXAMPLES=$root/examples
export PYTHONDONTWRITEBYTECODE=1
unset PYTHONPATH

# Where cxfun is imported from, and a value it computes (log(1000, 10) = 3),
# with the Python given and, after it, PYTHONPATH=... if any.
imports() {  # python [variable=value...]
  (cd "$work" && env "${@:2}" "$1" -c \
    'import cxfun; print(cxfun.__file__, cxfun.log(1000, 10), cxfun.status("atan", 1j))' 2>&1)
}

# --- pip -------------------------------------------------------------------
"$python" -m venv --system-site-packages "$work/venv" || abort "virtual environment"
if (cd "$root" && CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) PIP_DISABLE_PIP_VERSION_CHECK=1 \
      env -u PIP_FIND_LINKS "$work/venv/bin/pip" install --no-index --no-cache-dir --no-build-isolation .) \
      > "$work/pip.log" 2>&1; then
  pass "pip install --no-build-isolation . (scikit-build-core $("$python" -c \
    'import scikit_build_core; print(scikit_build_core.__version__)'); --no-index: nothing fetched)"
else
  abort "pip install --no-build-isolation ." "$(tail -n 30 "$work/pip.log")"
fi
site=$("$work/venv/bin/python" -c 'import sysconfig; print(sysconfig.get_path("platlib"))')
check "pip: the package in the environment, with its own libcxfun_batch" \
  "__init__.py _cxfun$suffix libcxfun_batch.so.${version%%.*}" \
  "$(cd "$site/cxfun" 2>&1 && LC_ALL=C ls | grep -v __pycache__ | tr '\n' ' ' | sed 's/ $//')"
check "pip: import cxfun" "$site/cxfun/__init__.py (3+0j) 2" "$(imports "$work/venv/bin/python")"
if (cd "$work" && "$work/venv/bin/python" -m pytest -p no:cacheprovider -q -rs \
      "$root/python/tests") > "$work/pytest-pip.log" 2>&1; then
  pass "pip: the pytest suite on the installed package ($(tail -n 1 "$work/pytest-pip.log"))"
else
  fail "pip: the pytest suite on the installed package" "$(tail -n 40 "$work/pytest-pip.log")"
fi

# --- CMake install -----------------------------------------------------------
prefix=$work/prefix
if cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1; then
  pass "cmake --install into a fresh prefix"
else
  abort "cmake --install into a fresh prefix" "$(tail -n 20 "$work/install.log")"
fi
package=$prefix/lib/python$python_version/site-packages/cxfun
check "cmake --install: import cxfun from the prefix" "$package/__init__.py (3+0j) 2" \
  "$(imports "$python" PYTHONPATH="$prefix/lib/python$python_version/site-packages")"
check "cmake --install: the module finds the prefix's libcxfun_batch" \
  "$prefix/lib/libcxfun_batch.so.${version%%.*}" \
  "$(realpath -m -s "$(ldd "$package/_cxfun$suffix" |
     sed -n 's/^[[:space:]]*libcxfun_batch[^ ]* => \([^ ]*\) .*/\1/p')")"
if DESTDIR=$work/destdir cmake --install "$build" --prefix /usr/local --component python \
     > "$work/install-local.log" 2>&1; then
  check "cmake --install --prefix /usr/local: Debian's local Python path" \
    "__init__.py _cxfun$suffix" \
    "$(LC_ALL=C ls "$work/destdir/usr/local/lib/python$python_version/dist-packages/cxfun" 2>&1 | tr '\n' ' ' |
       sed 's/ $//')"
else
  fail "cmake --install --prefix /usr/local with DESTDIR" "$(tail -n 20 "$work/install-local.log")"
fi

# --- CPack -------------------------------------------------------------------
if cpack -G DEB -B "$work/packages" --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1; then
  pass "cpack -G DEB"
else
  abort "cpack -G DEB" "$(tail -n 20 "$work/cpack.log")"
fi
arch=$(dpkg --print-architecture)
library_deb=$work/packages/cxfun_${version}_$arch.deb
python_deb=$work/packages/python3-cxfun_${version}_$arch.deb
check "cpack: the two packages" "cxfun_${version}_$arch.deb python3-cxfun_${version}_$arch.deb" \
  "$(cd "$work/packages" && ls *.deb | tr '\n' ' ' | sed 's/ $//')"
# Files (and link targets) of a .deb under usr/, sorted.
deb_files() {
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ {sub("^\\./usr/", "", $6); print $6 ($7 == "->" ? " -> " $8 : "")}' |
    LC_ALL=C sort
}
# The packages' list is that of a build without the static archives; a
# build with them (as the test command's) also packs these.
static_files=
if grep -q '^CXFUN_BUILD_STATIC:BOOL=ON$' "$build/CMakeCache.txt"; then
  static_files=$'lib/libcxfun.a\nlib/libcxfun_batch.a\nlib/pkgconfig/cxfun-batch-static.pc\nlib/pkgconfig/cxfun-static.pc'
fi
check "cpack: cxfun has the files it has without the Python package" \
  "$({ grep -v '^#' "$root/tests/packages/linux_files.txt" |
       sed -e "s/@VERSION@/$version/g" -e "s/@MAJOR@/${version%%.*}/g"
       [ -z "$static_files" ] || echo "$static_files"; } | LC_ALL=C sort)" \
  "$(deb_files "$library_deb")"
check "cpack: python3-cxfun has the package and nothing else" \
  "lib/python3/dist-packages/cxfun/__init__.py
lib/python3/dist-packages/cxfun/_cxfun$suffix" "$(deb_files "$python_deb")"
check "cpack: python3-cxfun depends on this cxfun, its Python and numpy" \
  "cxfun (= $version), python3 (>= $python_version), python3 (<< ${python_version%.*}.$((${python_version#*.} + 1))), python3-numpy (>= 1:$("$python" -c 'import numpy; print(numpy.__version__)')), python3-numpy-abi9" \
  "$(dpkg-deb -f "$python_deb" Depends)"
check "cpack: python3-cxfun is in section python" "python" "$(dpkg-deb -f "$python_deb" Section)"
debroot=$work/debroot
mkdir -p "$debroot" && dpkg-deb -x "$library_deb" "$debroot" && dpkg-deb -x "$python_deb" "$debroot"
check "cpack: import cxfun from both packages unpacked" \
  "$debroot/usr/lib/python3/dist-packages/cxfun/__init__.py (3+0j) 2" \
  "$(imports "$python" PYTHONPATH="$debroot/usr/lib/python3/dist-packages")"

finish
