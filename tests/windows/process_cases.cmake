# Process-level table for cxfun.dll. tests/windows/CMakeLists.txt makes one
# CTest test of each row in a Windows build (named win64.<name> or
# win32.<name>), which run_process_case.cmake runs under the build's emulator,
# wine64 or wine32.
#
#   process_case(name RUNS how STATUS status ARGS argument... [STDERR bytes]
#                STDOUT line...)
#   name    what the row shows
#   RUNS    both     - the Windows host under wine with cxfun.dll, and the
#                      Linux host with libcxfun.so; wine's standard output
#                      must equal Linux's byte for byte once every Linux line
#                      end "\n" is written as the Windows text line end "\r\n"
#                      (the host's C run time ends its lines so)
#           wine     - the console host under wine only
#           wine-gui - the graphical-subsystem host under wine only, with no
#                      display, so the message box cannot be shown
#   STATUS  expected exit status
#   ARGS    host arguments (tests/windows/host_dll.c); LIB is the library
#   STDERR  expected standard error byte for byte ("\r" and "\n" are CR and
#           LF); a row without it expects none
#   STDOUT  lines that standard output must hold: results the library must
#           deliver whatever the other platform gives. Values are the bit
#           patterns of the doubles.

# Direct entry points: signs of zero, infinities and NaN, the extended-
# precision divisor of cxfun_log, the reciprocal in the division of cxfun_cdlog.
process_case("sqrt" RUNS both STATUS 0
  ARGS LIB sqrt:-4:0 sqrt:-4:-0 sqrt:4:0 sqrt:0:0 sqrt:inf:0 sqrt:-inf:0 sqrt:1:inf sqrt:1:nan
  STDOUT "sqrt(c010000000000000, 8000000000000000) = (0000000000000000, 4000000000000000)"
         "sqrt(fff0000000000000, 0000000000000000) = (0000000000000000, 7ff0000000000000)")
process_case("ln" RUNS both STATUS 0
  ARGS LIB ln:-inf:0 ln:0:0 ln:-1:-0 ln:0:1 ln:nan:1 ln:1:inf ln:0.3:0.4
  STDOUT "ln(bff0000000000000, 8000000000000000) = (0000000000000000, 400921fb54442d18)"
         "ln(0000000000000000, 0000000000000000) = (fff0000000000000, 0000000000000000)")
process_case("log and cdlog" RUNS both STATUS 0
  ARGS LIB log:1000:0:10 log:8:0:2 log:2:0:1 log:-5:0.5:10 cdlog:8:2 cdlog:-8:2 cdlog:-1:2.718281828459045 cdlog:inf:2 cdlog:0:2 cdlog:5:1
  STDOUT "log(408f400000000000, 0000000000000000, 4024000000000000) = (4008000000000000, 0000000000000000)"
         "log(4020000000000000, 0000000000000000, 4000000000000000) = (4007ffffffffffff, 0000000000000000)"
         "cdlog(c020000000000000, 4000000000000000) = (4007ffffffffffff, 40122123045b5deb)")

# Inverse entry points: each routine on ordinary arguments, its branch cuts,
# the signed-zero composition, huge arguments, and an output placed at the
# address of an input (the function of the input given: the first input holds
# 1, so alias:asin gives asin(1 + 0i)).
process_case("asin and acos" RUNS both STATUS 0
  ARGS LIB asin:0.3:0.4 asin:2:1 asin:-2:-0 asin:0:0 acos:0:0 acos:-3:0 acos:0.5:-0.25 alias:asin:0 alias:acos:2
  STDOUT "acos(0000000000000000, 0000000000000000) = (3ff921fb54442d18, 8000000000000000)"
         "alias asin(0000000000000000) = (3ff921fb54442d18, 8000000000000000)")
process_case("atan" RUNS both STATUS 0
  ARGS LIB atan:0.3:0.4 atan:0.1:0 atan:1.9e-8:0 atan:3:-4 atan:-0:2 atan:0:-2 atan:1e16:1 atan:-1e16:5 atan:1e-5:1
  STDOUT "atan(3fd3333333333333, 3fd999999999999a) = (3fd5977a5103ea92, 3fd842f595c35286)")
process_case("hyperbolic" RUNS both STATUS 0
  ARGS LIB asinh:0.3:0.4 asinh:-0:0 asinh:0:-3 acosh:0.3:0.4 acosh:-3:0 acosh:1:0 atanh:0.3:0.4 atanh:2:0 atanh:0:-3 alias:atanh:0.5
  STDOUT "atanh(3fd3333333333333, 3fd999999999999a) = (3fd0bc49861276d9, 3fda2a25f172cfe4)")

# Each thread has its own error state: the six inverse functions in four
# threads at once, no lock, every result equal to the one-thread result.
process_case("threads" RUNS both STATUS 0
  ARGS LIB threads:4
  STDOUT "threads 4: 7200 calls each, mismatches 0")

# Messages on unit 6 (standard output, shared with the host's own lines) and
# the end of the process after a terminal error: status 1 through exit(), so
# the host's buffered line and its exit handler come out; the call after the
# error never runs.
process_case("terminal error" RUNS both STATUS 1
  ARGS LIB sqrt:9:0 atan:0:1 sqrt:4:0
  STDOUT " *** TERMINAL ERROR 5 from ZATAN.  Z ="
         "host: exit handler ran")
process_case("terminal error with traceback" RUNS both STATUS 1
  ARGS LIB atanh:-1:0
  STDOUT "     ZATAN                                5           5    (Called internally)"
         "     ZATANH                               0           0")
process_case("overflow with traceback" RUNS both STATUS 1
  ARGS LIB atan:inf:1
  STDOUT " *** TERMINAL ERROR 4 from ZA1S.  The function overflows because Z =")

# Fatal math errors: the message on the standard error handle with CR LF
# exactly once, status 3, and ordinary exit processing (the host's buffered
# lines and its exit handler's line appear on standard output).
process_case("log of a negative base" RUNS both STATUS 3
  ARGS LIB sqrt:4:0 log:2:0:-2
  STDERR "\r\nrun-time error M6201: MATH\r\n- log: DOMAIN error\r\n"
  STDOUT "host: exit handler ran")
process_case("log of a zero base" RUNS both STATUS 3
  ARGS LIB log:2:0:-0
  STDERR "\r\nrun-time error M6202: MATH\r\n- log: SING error\r\n"
  STDOUT "host: exit handler ran")
process_case("log of a NaN base" RUNS both STATUS 3
  ARGS LIB log:2:0:nan
  STDERR "\r\nrun-time error M6201: MATH\r\n- log: DOMAIN error\r\n"
  STDOUT "host: exit handler ran")
process_case("inverse of NaN" RUNS both STATUS 3
  ARGS LIB acosh:1:inf
  STDERR "\r\nrun-time error M6201: MATH\r\n- sqrt: DOMAIN error\r\n"
  STDOUT "host: exit handler ran")

# Process attach sets rounding to nearest with every exception masked, even
# when the host had set rounding upward before loading the library; a system
# DLL loaded the same way leaves the host's setting alone.
process_case("attach sets nearest" RUNS wine STATUS 0
  ARGS -u LIB fpcontrol
  STDOUT "fpcontrol: rounding nearest, exceptions masked")
process_case("control: other DLL" RUNS wine STATUS 0
  ARGS -u kernel32.dll fpcontrol
  STDOUT "fpcontrol: rounding up, exceptions masked")

# A graphical host whose message box cannot be shown (no display) gets the
# message on the standard error handle after all.
process_case("windowed host, no display" RUNS wine-gui STATUS 3
  ARGS LIB sqrt:4:0 log:2:0:-2
  STDERR "\r\nrun-time error M6201: MATH\r\n- log: DOMAIN error\r\n"
  STDOUT "host: exit handler ran")
