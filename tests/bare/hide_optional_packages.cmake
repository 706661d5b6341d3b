# Given as CMAKE_TOOLCHAIN_FILE (in the environment, so that a command from
# the README runs exactly as written): cxfun's optional parts then find none
# of the libraries they need, as on a machine with only a compiler and CMake.
set(CMAKE_DISABLE_FIND_PACKAGE_GTest ON)
set(CMAKE_DISABLE_FIND_PACKAGE_benchmark ON)
set(CMAKE_DISABLE_FIND_PACKAGE_MPC ON)
