# Runs one row of the Windows process table (process_cases.cmake) and fails
# with every difference from the row's expectations:
#   cmake -DEMULATOR=wine -DHOST=host_dll.exe -DDIRECTORY=folder
#         "-DARGUMENTS=LIB call..." -DRUNS=both|wine|wine-gui -DSTATUS=status
#         -DFILES=prefix [-DLINUX_HOST=path -DLINUX_LIBRARY=path]
#         -P run_process_case.cmake
# FILES.stderr holds the expected standard error (empty for none) and
# FILES.lines the lines that standard output must hold. The Windows host runs
# in DIRECTORY, beside cxfun.dll, in the wine prefix that WINEPREFIX names;
# the prefix is made on first use, under a lock, so that rows running at the
# same time share it. Each run's output is kept in FILES.<run>.out and .err.
cmake_minimum_required(VERSION 3.20)

# No display: the graphical host's message box cannot appear.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})

set(prefix "$ENV{WINEPREFIX}")
if(prefix STREQUAL "")
  message(FATAL_ERROR "WINEPREFIX is not set (CTest sets it from CXFUN_WINEPREFIX)")
endif()
get_filename_component(prefix_parent "${prefix}" DIRECTORY)
file(MAKE_DIRECTORY "${prefix_parent}")
file(LOCK "${prefix}.lock" GUARD PROCESS TIMEOUT 900)
if(NOT EXISTS "${prefix}/.cxfun-prefix-made")
  # No Mono or Gecko: the hosts need neither, and their installers would ask.
  set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
  execute_process(COMMAND ${EMULATOR} wineboot -i
    OUTPUT_FILE "${prefix}.wineboot.log" ERROR_FILE "${prefix}.wineboot.log"
    RESULT_VARIABLE status)
  unset(ENV{WINEDLLOVERRIDES})
  if(NOT status EQUAL 0)
    file(READ "${prefix}.wineboot.log" log)
    message(FATAL_ERROR "wineboot -i in ${prefix} failed (${status}):\n${log}")
  endif()
  file(TOUCH "${prefix}/.cxfun-prefix-made")
endif()
file(LOCK "${prefix}.lock" RELEASE)

separate_arguments(words UNIX_COMMAND "${ARGUMENTS}")
set(problems "")

# run(NAME LIBRARY COMMAND...): runs COMMAND with the host arguments, LIB
# replaced by LIBRARY, standard input empty; sets status_NAME and leaves the
# outputs in FILES.NAME.out and FILES.NAME.err.
macro(run name library)
  set(arguments "")
  foreach(word IN LISTS words)
    if(word MATCHES "^LIB")
      string(SUBSTRING "${word}" 3 -1 rest)
      set(word "${library}${rest}")
    endif()
    list(APPEND arguments "${word}")
  endforeach()
  execute_process(COMMAND ${ARGN} ${arguments} WORKING_DIRECTORY "${DIRECTORY}"
    INPUT_FILE /dev/null OUTPUT_FILE "${FILES}.${name}.out" ERROR_FILE "${FILES}.${name}.err"
    RESULT_VARIABLE status_${name} TIMEOUT 120)
endmacro()

# bytes(VARIABLE FILE): the file's bytes as hexadecimal pairs, each followed
# by a blank (file(READ) without HEX drops carriage returns).
function(bytes out file)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# check(NAME): the run's exit status, its standard error byte for byte, and
# each expected line among its standard output's lines, whatever their ends.
macro(check name)
  if(NOT "${status_${name}}" STREQUAL "${STATUS}")
    string(APPEND problems "\n${name}: exit status ${status_${name}}, expected ${STATUS}")
  endif()
  bytes(expected_err "${FILES}.stderr")
  bytes(err "${FILES}.${name}.err")
  if(NOT err STREQUAL expected_err)
    file(READ "${FILES}.${name}.err" text)
    string(APPEND problems "\n${name}: standard error differs:\n  got      ${err}\n"
                           "  expected ${expected_err}\n  as text: ${text}")
  endif()
  file(READ "${FILES}.${name}.out" out)
  file(STRINGS "${FILES}.lines" lines)
  foreach(line IN LISTS lines)
    string(FIND "\n${out}\n" "\n${line}\n" at)
    if(at EQUAL -1)
      string(APPEND problems "\n${name}: standard output lacks the line [${line}]")
    endif()
  endforeach()
endmacro()

run(wine cxfun.dll ${EMULATOR} ${HOST})
check(wine)
bytes(wine_out "${FILES}.wine.out")
if(LINUX_HOST)
  # Both platforms: the same bytes once Linux's line ends are CR LF.
  run(linux "${LINUX_LIBRARY}" "${LINUX_HOST}")
  check(linux)
  bytes(linux_out "${FILES}.linux.out")
  string(REPLACE "0a " "0d 0a " linux_out "${linux_out}")
  if(NOT wine_out STREQUAL linux_out)
    file(READ "${FILES}.wine.out" wine_text)
    file(READ "${FILES}.linux.out" linux_text)
    string(APPEND problems "\nstandard output differs from Linux's (as bytes, Linux's line ends "
                           "made CR LF):\n  wine:  ${wine_out}\n  Linux: ${linux_out}\n"
                           "wine's as text:\n${wine_text}\nLinux's as text:\n${linux_text}")
  endif()
elseif(NOT RUNS STREQUAL "both")
  # Windows only: every line ends in CR LF.
  string(REPLACE "0d " "" crlf "${wine_out}")
  string(REPLACE "0a " "0d 0a " crlf "${crlf}")
  if(NOT wine_out STREQUAL crlf)
    string(APPEND problems "\nstandard output has a line that does not end in CR LF: ${wine_out}")
  endif()
endif()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${problems}")
endif()
