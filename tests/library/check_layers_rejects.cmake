# Shows that check_layers.cmake still discriminates: on a copy of src/ with
# one include pointing up (machine/ using errors/), and on one whose DEPS
# point up (machine naming errors), the check must fail and name the edge.
#   cmake -DSOURCE_DIR=path/to/src -DCHECK=check_layers.cmake -DWORK=dir -P check_layers_rejects.cmake
cmake_minimum_required(VERSION 3.20)
function(expect_rejected name edit_file search replace expected)
  set(copy ${WORK}/${name})
  file(REMOVE_RECURSE ${copy})
  file(COPY ${SOURCE_DIR}/ DESTINATION ${copy})
  file(READ ${copy}/${edit_file} text)
  string(REPLACE "${search}" "${replace}" edited "${text}")
  if(edited STREQUAL text)
    message(FATAL_ERROR "${name}: '${search}' not found in ${edit_file}")
  endif()
  file(WRITE ${copy}/${edit_file} "${edited}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${copy} -P ${CHECK}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0)
    message(FATAL_ERROR "${name}: the check passed a tree with a back edge")
  endif()
  if(NOT err MATCHES "${expected}")
    message(FATAL_ERROR "${name}: the check failed without naming the edge:\n${err}")
  endif()
  message(STATUS "${name}: rejected")
endfunction()

expect_rejected(include_up machine/machine.cpp "#include \"machine/machine.h\""
  "#include \"machine/machine.h\"\n#include \"errors/error_state.h\""
  "machine/machine.cpp: #include \"errors/error_state.h\": machine may not use errors")
expect_rejected(deps_up machine/CMakeLists.txt "DEPS runtime" "DEPS runtime errors"
  "machine names errors in its DEPS, which is not a layer below it")
