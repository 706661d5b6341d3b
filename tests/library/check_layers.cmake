# Fails unless every #include between the folders of src/ follows the layer
# graph that the CMake files state:
#   - src/CMakeLists.txt lists the layers from the bottom up (CXFUN_LAYERS);
#   - each src/<layer>/CMakeLists.txt names the layers it may use in
#     cxfun_layer(<layer> ... DEPS ...), and every one of them must come
#     earlier in the list, so the graph has no cycle;
#   - a file in src/<layer>/ may include headers of its own folder and of the
#     layers its DEPS name, and no other folder of src/.
#   cmake -DSOURCE_DIR=path/to/src -P check_layers.cmake
cmake_minimum_required(VERSION 3.20)
file(READ ${SOURCE_DIR}/CMakeLists.txt top)
if(NOT top MATCHES "set\\(CXFUN_LAYERS ([a-z ]+)\\)")
  message(FATAL_ERROR "no set(CXFUN_LAYERS ...) in ${SOURCE_DIR}/CMakeLists.txt")
endif()
string(REPLACE " " ";" layers "${CMAKE_MATCH_1}")

set(problems "")
set(position 0)
foreach(layer IN LISTS layers)
  file(READ ${SOURCE_DIR}/${layer}/CMakeLists.txt text)
  string(REGEX REPLACE "#[^\n]*" "" text "${text}")  # comments
  if(NOT text MATCHES "cxfun_layer\\(${layer}([^)]*)\\)")
    message(FATAL_ERROR "no cxfun_layer(${layer} ...) in ${SOURCE_DIR}/${layer}/CMakeLists.txt")
  endif()
  set(deps "")
  if(CMAKE_MATCH_1 MATCHES "DEPS([a-z \n]+)")
    string(REGEX MATCHALL "[a-z]+" deps "${CMAKE_MATCH_1}")
  endif()
  foreach(dep IN LISTS deps)
    list(FIND layers ${dep} dep_position)
    if(dep_position LESS 0 OR dep_position GREATER_EQUAL position)
      list(APPEND problems "${layer} names ${dep} in its DEPS, which is not a layer below it")
    endif()
  endforeach()
  set(allowed_${layer} ${layer} ${deps})
  math(EXPR position "${position} + 1")
endforeach()

foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.inc)
  foreach(source IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      if(line MATCHES "\"([a-z_]+)/[^\"]+\"" AND CMAKE_MATCH_1 IN_LIST layers)
        set(target ${CMAKE_MATCH_1})
        if(NOT target IN_LIST allowed_${layer})
          string(STRIP "${line}" line)
          list(APPEND problems "${source}: ${line}: ${layer} may not use ${target}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " problems)
  message(FATAL_ERROR "include edges the layer graph does not allow:\n  ${problems}")
endif()
list(JOIN layers " -> " chain)
message(STATUS "layers, bottom up: ${chain}; every include follows them")
