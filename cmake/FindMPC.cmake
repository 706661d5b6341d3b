# FindMPC: the GNU MPC library with MPFR and GMP beneath it (Debian: libmpc-dev).
# Defines MPC_FOUND and the imported target MPC::MPC. Used only by the
# accuracy tool and the accuracy test; -DCMAKE_DISABLE_FIND_PACKAGE_MPC=ON
# hides it.
find_path(MPC_INCLUDE_DIR mpc.h)
find_library(MPC_LIBRARY mpc)
find_library(MPFR_LIBRARY mpfr)
find_library(GMP_LIBRARY gmp)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MPC
  REQUIRED_VARS MPC_LIBRARY MPFR_LIBRARY GMP_LIBRARY MPC_INCLUDE_DIR)
mark_as_advanced(MPC_INCLUDE_DIR MPC_LIBRARY MPFR_LIBRARY GMP_LIBRARY)

if(MPC_FOUND AND NOT TARGET MPC::MPC)
  add_library(MPC::MPC INTERFACE IMPORTED)
  set_target_properties(MPC::MPC PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${MPC_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${MPC_LIBRARY};${MPFR_LIBRARY};${GMP_LIBRARY}")
endif()
