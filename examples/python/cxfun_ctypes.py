#!/usr/bin/env python3
"""Calls cxfun from Python through ctypes.

    python3 cxfun_ctypes.py [LIBRARY]

LIBRARY defaults to libcxfun.so.1 (found by the dynamic loader, for example
after installing to /usr/local and running ldconfig) or cxfun.dll on Windows.
Prints a few values, each part in the shortest form that reads back to the
same double.

The library belongs to the process that loads it, here the Python
interpreter:
  - a terminal error of the six inverse functions (the arctangent at +-i,
    the inverse hyperbolic tangent at +-1, a modulus beyond the largest
    double) prints its message and ends the whole Python process with exit
    status 1; a NaN argument of them, or a base of cxfun_log that has no
    real logarithm, ends it with exit status 3 and a message on standard
    error. No Python exception is raised and no "finally" block runs;
  - messages are written with C stdio to the process's standard output, past
    Python's own buffer of sys.stdout: flush sys.stdout before a call that
    may print if the order of the lines matters;
  - every function may be called from several threads at once: each thread
    has its own error state.
"""
import ctypes
import sys

FUNCTIONS = ("acos", "acosh", "asin", "asinh", "atan", "atanh", "cdlog", "ln", "log", "sqrt")


def load(path):
    # The exports use the C calling convention on every platform (__cdecl
    # on Windows), so CDLL, not WinDLL.
    library = ctypes.CDLL(path)
    double_p = ctypes.POINTER(ctypes.c_double)
    for name in FUNCTIONS:
        function = getattr(library, "cxfun_" + name)
        function.argtypes = [double_p] * (5 if name == "log" else 4)
        function.restype = None
    return library


def call(library, name, *arguments):
    """Evaluates cxfun_<name> on the real arguments; returns (re, im)."""
    inputs = [ctypes.c_double(x) for x in arguments]
    re, im = ctypes.c_double(), ctypes.c_double()
    pointers = [ctypes.byref(x) for x in inputs] + [ctypes.byref(re), ctypes.byref(im)]
    getattr(library, "cxfun_" + name)(*pointers)
    return re.value, im.value


def main():
    if len(sys.argv) > 1:
        path = sys.argv[1]
    else:
        path = "cxfun.dll" if sys.platform == "win32" else "libcxfun.so.1"
    library = load(path)
    for name, arguments in (("asin", (2.0, 0.0)),        # on the cut x > 1
                            ("atanh", (0.3, 0.4)),
                            ("log", (1000.0, 0.0, 10.0)),  # decimal logarithm
                            ("sqrt", (-4.0, 0.0))):
        re, im = call(library, name, *arguments)
        print(name, " ".join(repr(x) for x in arguments), "=", repr(re), repr(im))


if __name__ == "__main__":
    main()
