# Runs the table generator (MAKE_TABLES) into OUTPUT and fails unless the
# result is byte for byte the committed table file (COMMITTED): the
# library's constants are the generator's and nothing edited by hand.
execute_process(COMMAND "${MAKE_TABLES}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${MAKE_TABLES} failed (${status})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${COMMITTED}"
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what the generator writes (${OUTPUT}); "
                      "regenerate it with make_tables > ${COMMITTED}")
endif()
