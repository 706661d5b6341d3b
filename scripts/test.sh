#!/usr/bin/env bash
# The test command. Installs what the tests need (Debian packages, as root),
# then:
#   0. checks that every C and C++ file is as clang-format writes it
#      (scripts/check_format.sh);
#   1. builds the library, the Fortran module, their tests and the Python
#      package in Debug and in Release with warnings as errors and runs every
#      test in both (the Python package's pytest suite among them); installs
#      the package with pip, cmake --install and its .deb and imports it each
#      way (scripts/test_python.sh);
#   2. runs the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer,
#      the concurrency tests under ThreadSanitizer, and a smoke run of every
#      fuzz target (scripts/test_sanitizers.sh);
#   3. cross-builds cxfun.dll for 32-bit and 64-bit Windows, checks the 32-bit
#      export table and runs the process-level table under wine64 and wine32
#      against the Release libcxfun.so (scripts/test_windows.sh);
#   4. runs the README's first command on a copy of the tree, which must build
#      the libraries and cxfun only, and again with the optional packages
#      hidden, as on a machine with only a compiler and CMake
#      (scripts/test_first_command.sh);
#   5. builds the Linux .deb and .tar.gz and the Windows .zip with CPack and
#      checks their contents, the examples against them, and the MSVC import
#      library with a clang-built host under wine64 (scripts/test_packages.sh);
#   6. runs the whole suite for aarch64 under qemu-aarch64
#      (scripts/test_aarch64.sh), and answers a 1,000,000-line corpus with the
#      Release cxfun with and without the C library's FMA variants, the aarch64
#      cxfun and both DLLs (100,000 lines for the 32-bit one), bit for bit the
#      same (scripts/test_identity.sh).
# Stops at the first failing step with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ gfortran make pkg-config binutils python3 clang-format libgtest-dev libgmock-dev
          libbenchmark-dev libmpc-dev libmpfr-dev libgmp-dev
          python3-dev python3-numpy python3-pytest python3-dask python3-distributed)
source scripts/lib/packages.sh
ensure_packages "${packages[@]}"

scripts/check_format.sh

jobs=$(nproc)
for type in Debug Release; do
  dir=build-test-${type,,}
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DCXFUN_WERROR=ON \
    -DCXFUN_BUILD_STATIC=ON -DCXFUN_BUILD_FORTRAN=ON -DCXFUN_BUILD_PYTHON=ON -DCXFUN_REQUIRE_ALL_PARTS=ON
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
done
scripts/test_python.sh build-test-release

scripts/test_sanitizers.sh
scripts/test_windows.sh --linux-lib build-test-release/libcxfun.so
scripts/test_first_command.sh
scripts/test_packages.sh
scripts/test_aarch64.sh
# The same results, bit for bit, with and without the C library's FMA
# variants, on aarch64 and from both DLLs.
scripts/test_identity.sh
