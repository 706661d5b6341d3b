# Cross-build for 64-bit ARM Linux with Debian's aarch64-linux-gnu compilers
# and the arm64 libraries of the multiarch tree (dpkg --add-architecture
# arm64). The programs run under qemu-aarch64, registered with binfmt_misc so
# that the tests can start the host programs like native ones
# (scripts/test_aarch64.sh does both).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
