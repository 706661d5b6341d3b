#!/usr/bin/env bash
# The whole test suite on 64-bit ARM Linux: cross-builds the library, the
# tools and the tests with Debian's aarch64-linux-gnu compilers against the
# arm64 libraries, registers qemu-aarch64 with binfmt_misc (the process-level
# tests exec their host programs) and runs every test under it. The loader
# comes from libc6:arm64; qemu is not given -L, which would pair it with a
# mismatched one. No benchmarks: nothing is timed under emulation.
#   scripts/test_aarch64.sh [BUILD_DIR]      (default build-aarch64)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/lib/packages.sh
source scripts/lib/binfmt.sh
build=${1:-build-aarch64}

add_architecture arm64
ensure_packages cmake make g++-aarch64-linux-gnu qemu-user pkg-config libc6:arm64 \
  libstdc++6:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libmpc-dev:arm64 libmpfr-dev:arm64 \
  libgmp-dev:arm64
read -r magic mask < <(binfmt_pattern aarch64)
register_binfmt qemu-aarch64 /usr/bin/qemu-aarch64 "$magic" "$mask"

mkdir -p "$build"
run_logged "$build/configure.log" cmake -S . -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
  -DCXFUN_WERROR=ON -DCXFUN_REQUIRE_ALL_PARTS=ON -DCXFUN_BUILD_BENCH=OFF -DCXFUN_BUILD_STATIC=ON
run_logged "$build/build.log" cmake --build "$build" -j"$(nproc)"
[ "$("$build"/cxfun log 8 0 2)" = "2.9999999999999996 0" ]
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
