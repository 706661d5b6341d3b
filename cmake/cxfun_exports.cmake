# cxfun_write_module_definition(FILE LIBRARY NAME...): writes the
# module-definition file of the DLL LIBRARY ("cxfun.dll"), which fixes its
# export table: the given names, undecorated, with ordinals 1, 2, ... in the
# order given, and nothing else. The names must come in alphabetical order,
# so that an ordinal is a name's alphabetical position. The file is rewritten
# only when its content changes, so that the DLL and its import libraries are
# not rebuilt for nothing.
function(cxfun_write_module_definition file library)
  set(names ${ARGN})
  set(sorted ${names})
  list(SORT sorted)
  if(NOT names STREQUAL sorted)
    message(FATAL_ERROR "cxfun: the export list of ${library} is not in alphabetical order: ${names}")
  endif()
  list(LENGTH names count)
  # The ordinals line up one blank after the longest name.
  set(width 0)
  foreach(name IN LISTS names)
    string(LENGTH "${name}" length)
    if(length GREATER width)
      set(width ${length})
    endif()
  endforeach()
  set(content "; Export table of ${library}: its ${count} functions by undecorated name, with\n")
  string(APPEND content "; ordinals in the alphabetical order of the names, and nothing else.\n")
  string(APPEND content "LIBRARY \"${library}\"\nEXPORTS\n")
  set(ordinal 0)
  foreach(name IN LISTS names)
    math(EXPR ordinal "${ordinal} + 1")
    string(LENGTH "${name}" length)
    math(EXPR blanks "${width} - ${length} + 1")
    string(REPEAT " " ${blanks} padding)
    string(APPEND content "  ${name}${padding}@${ordinal}\n")
  endforeach()
  file(CONFIGURE OUTPUT "${file}" CONTENT "${content}" @ONLY)
endfunction()
