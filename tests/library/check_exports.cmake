# Fails unless the library defines exactly EXPORTS as external symbols: in
# the dynamic symbol table of the shared library, which must also carry the
# versioned SONAME NAME.so.N, or among the global symbols of the static
# archive.
#   cmake -DLIBRARY=path -DEXPORTS="cxfun_acos;..." [-DNAME=libcxfun_batch] [-DSTATIC=ON]
#         -P check_exports.cmake
# NAME defaults to libcxfun.
if(NOT NAME)
  set(NAME libcxfun)
endif()
if(STATIC)
  set(nm_options -g --defined-only)
else()
  set(nm_options -D --defined-only)
endif()
execute_process(COMMAND nm ${nm_options} ${LIBRARY}
  OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${table}")
set(names "")
foreach(line IN LISTS lines)
  if(line MATCHES ":$")
    continue()  # an archive member's heading
  endif()
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
set(expected ${EXPORTS})
list(SORT expected)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "defined external symbols:\n${table}\nexpected exactly: ${expected}")
endif()

if(NOT STATIC)
  execute_process(COMMAND objdump -p ${LIBRARY} OUTPUT_VARIABLE headers)
  if(NOT headers MATCHES "SONAME +${NAME}\\.so\\.[0-9]+\n")
    message(FATAL_ERROR "no versioned SONAME in ${LIBRARY}:\n${headers}")
  endif()
endif()
