# Packages made with CPack from the install rules (run cpack in the build
# tree; scripts/test_packages.sh builds and checks them):
#   Linux:   cxfun_<version>_<arch>.deb and cxfun-<version>-Linux.tar.gz, each
#            with both libraries (libcxfun, libcxfun_batch) and their SONAME
#            links, the headers, the CMake package, both pkg-config files, the
#            command-line host, the manual pages of the host and of both
#            libraries' C interfaces, the README with the picture and the
#            examples it refers to, and the licence.
#   Windows: cxfun-<version>-windows-<arches>.zip with one installed tree per
#            architecture (x86/, x64/: cxfun.dll and cxfun_batch.dll, their GNU
#            import libraries lib<name>.dll.a, their MSVC import libraries
#            <name>.lib and module-definition files <name>.def, the headers,
#            the CMake package and both pkg-config files) and the README, with
#            the picture and the examples it refers to, and the licence, at the
#            top. A 64-bit build given the 32-bit build
#            tree in CXFUN_PACKAGE_WIN32_BUILD_DIR carries the DLLs of both
#            architectures.
# Installed files are stripped of their symbols in every package.

# The README and the licence, with the picture and the examples the README
# refers to by their relative paths: in the documentation folder of a Linux
# installation, at the top of the Windows archive.
if(WIN32)
  set(cxfun_docs_destination .)
else()
  set(cxfun_docs_destination ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES README.md LICENSE DESTINATION ${cxfun_docs_destination} COMPONENT docs)
install(FILES docs/accuracy.png DESTINATION ${cxfun_docs_destination}/docs COMPONENT docs)
install(DIRECTORY examples/ DESTINATION ${cxfun_docs_destination}/examples COMPONENT docs)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "cxfun authors")
set(CPACK_PACKAGE_CONTACT "cxfun authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Complex elementary functions with documented branch cuts and error messages")
set(CPACK_PACKAGE_DESCRIPTION
  "The principal square root, logarithms and inverse circular and hyperbolic\n\
functions of a complex argument as a C library, with a command-line host.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

if(WIN32)
  set(CXFUN_PACKAGE_WIN32_BUILD_DIR "" CACHE PATH
    "Built 32-bit Windows tree whose DLL the zip of this 64-bit build also carries (under x86/)")
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(cxfun_arch x64)
  else()
    set(cxfun_arch x86)
  endif()
  # Each entry: build tree, project, install component, folder in the archive.
  set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/${cxfun_arch}"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};docs;/")
  set(cxfun_arches ${cxfun_arch})
  if(CXFUN_PACKAGE_WIN32_BUILD_DIR AND cxfun_arch STREQUAL "x64")
    if(NOT EXISTS ${CXFUN_PACKAGE_WIN32_BUILD_DIR}/cmake_install.cmake)
      message(FATAL_ERROR "CXFUN_PACKAGE_WIN32_BUILD_DIR: no configured build tree in "
                          "${CXFUN_PACKAGE_WIN32_BUILD_DIR}")
    endif()
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS
      "${CXFUN_PACKAGE_WIN32_BUILD_DIR};${PROJECT_NAME};Unspecified;/x86")
    set(cxfun_arches x86-x64)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-${cxfun_arches})
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  # Depends from the libraries the ELF files need (dpkg-shlibdeps), and a
  # shlibs entry for each library that lets every later 1.x package serve
  # libcxfun.so.1 and libcxfun_batch.so.1; a
  # library in /usr/lib also brings ldconfig calls after installation and
  # removal.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  if(TARGET cxfun_python_module)
    # With the Python package built (CXFUN_BUILD_PYTHON), the .deb splits in
    # two: cxfun, every component but python (the same files as without it),
    # and python3-cxfun, the package in /usr/lib/python3/dist-packages,
    # which needs this very version of cxfun for libcxfun_batch.so.1 (so no
    # dpkg-shlibdeps, which would look for the library in its own package),
    # the Python it was built for and a numpy of the same ABI. The .tar.gz
    # keeps everything in one tree.
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_ALL Unspecified docs python)
    set(CPACK_COMPONENT_UNSPECIFIED_GROUP library)
    set(CPACK_COMPONENT_DOCS_GROUP library)
    set(CPACK_COMPONENT_PYTHON_GROUP python)
    set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${PROJECT_NAME})
    # Each package's description starts with its own summary line; CPack
    # would put the one CPACK_PACKAGE_DESCRIPTION_SUMMARY before both,
    # unless it is CPack's default.
    set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
    unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-${PROJECT_NAME})
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "${PROJECT_NAME} (= ${PROJECT_VERSION}), ${CXFUN_PYTHON_DEBIAN_DEPENDS}")
    set(CPACK_DEBIAN_PYTHON_DESCRIPTION
      "Complex elementary functions of cxfun as numpy ufuncs\n\
The ten functions of cxfun for Python 3 as numpy ufuncs over its batch\n\
library: the same bits on every platform, numpy's error conventions.")
  endif()
endif()

include(CPack)
