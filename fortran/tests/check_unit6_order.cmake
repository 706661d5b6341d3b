# Runs PROGRAM flush and PROGRAM noflush with standard output in a file: both
# end with the library's terminal error (status 1), and the program's own
# line comes before the library's message only where the program flushed
# unit 6 first.
#   cmake -DPROGRAM=path -DWORK=dir -P check_unit6_order.cmake
set(line "the program's line\n")
set(message "\n *** TERMINAL ERROR 5 from ZATAN.  Z =\n")
foreach(mode flush noflush)
  execute_process(COMMAND ${PROGRAM} ${mode} OUTPUT_FILE ${WORK}/${mode}.out
    RESULT_VARIABLE status)
  file(READ ${WORK}/${mode}.out out)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "${mode}: exit status ${status}, not 1; output:\n${out}")
  endif()
  string(FIND "${out}" "${line}" line_at)
  string(FIND "${out}" "${message}" message_at)
  if(line_at LESS 0 OR message_at LESS 0)
    message(FATAL_ERROR "${mode}: the line or the message is missing:\n${out}")
  endif()
  if(mode STREQUAL "flush" AND NOT line_at LESS message_at)
    message(FATAL_ERROR "flushed, the program's line still comes after the message:\n${out}")
  endif()
  if(mode STREQUAL "noflush" AND NOT message_at LESS line_at)
    message(FATAL_ERROR "unflushed, the program's line came first, which the README's "
                        "advice to flush assumes it does not:\n${out}")
  endif()
endforeach()
message(STATUS "unit 6 flushed: the program's line first; not flushed: the message first")
