"""Complex elementary functions with the same bits on every platform, as numpy ufuncs.

The ten functions of the cxfun library, evaluated by its batch library
(libcxfun_batch) over whole arrays:

    sqrt(z), ln(z), log(z, base), cdlog(x, base),
    asin(z), acos(z), atan(z), asinh(z), acosh(z), atanh(z)

Each is a numpy.ufunc: it broadcasts, takes out= and where=, casts float64,
integer and complex64 inputs to complex128 (float64 for the base and for
cdlog's inputs), works on any strided array, and runs unchanged on Dask
arrays. Every element has exactly the bits of the C library's single call
(cxfun_asin, ...). numpy releases the GIL while the elements are computed.

Where the single call would end the process, the element becomes NaN in both
parts and numpy's floating-point conditions say so, under numpy.errstate:
invalid for a NaN or infinite input that the function rejects (any of the
inverse functions) and for a base without a logarithm, overflow for a modulus
beyond the largest double, divide by zero for z at +-i (atan), at +-1 (atanh)
and a base of 0 (log). A result with an infinite part from finite inputs (ln 0,
a base of 1) reports divide by zero, one with a NaN part from inputs without a
NaN reports invalid. status() gives the library's code of every element and
message() the text the single call would print.
"""
import collections

import numpy as np

from . import _cxfun
from ._cxfun import __version__, simd_level

# The ufuncs are attributes of this module only, so that pickle refers to
# them as cxfun.asin and so on.
sqrt = _cxfun.functions["sqrt"]
ln = _cxfun.functions["ln"]
log = _cxfun.functions["log"]
cdlog = _cxfun.functions["cdlog"]
asin = _cxfun.functions["asin"]
acos = _cxfun.functions["acos"]
atan = _cxfun.functions["atan"]
asinh = _cxfun.functions["asinh"]
acosh = _cxfun.functions["acosh"]
atanh = _cxfun.functions["atanh"]

__all__ = [
    "sqrt", "ln", "log", "cdlog", "asin", "acos", "atan", "asinh", "acosh", "atanh",
    "status", "message", "Message", "simd_level",
    "OK", "WARNING", "STOP", "MATH_ERROR",
]

# The status codes, as the batch library writes them.
OK = 0          # the single call returns
WARNING = 1     # it returns and prints a warning
STOP = 2        # it prints a terminal error and ends the process (exit status 1)
MATH_ERROR = 3  # it ends the process with a fatal math error (exit status 3)

_FUNCTIONS = {f.__name__: f for f in (sqrt, ln, log, cdlog, asin, acos, atan, asinh, acosh, atanh)}


def _name(function):
    """The short name of one of the ten functions, given as itself or as its name."""
    name = function if isinstance(function, str) else getattr(function, "__name__", None)
    if name not in _FUNCTIONS or not (isinstance(function, str) or function is _FUNCTIONS[name]):
        raise ValueError(f"not one of cxfun's functions: {function!r} "
                         f"(one of {', '.join(_FUNCTIONS)})")
    return name


def status(function, *args, **kwargs):
    """The status code of every element of function(*args), as uint8.

    function is one of the ten ufuncs or its name; args and keyword arguments
    are those of the ufunc (out= takes a uint8 array). The codes are OK (0),
    WARNING (1), STOP (2) and MATH_ERROR (3). No floating-point condition is
    raised. On a Dask array the result is a lazy Dask array.

        >>> cxfun.status(cxfun.atan, [0.5, 1j, complex("nan+1j")])
        array([0, 2, 3], dtype=uint8)
    """
    return getattr(_cxfun, _name(function) + "_status")(*args, **kwargs)


Message = collections.namedtuple("Message", "stdout stderr")
Message.__doc__ = """What a single call writes: the text on standard output and on standard error."""


def message(function, z, base=None):
    """The exact text the single call of function would print for one input.

    function is one of the ten ufuncs or its name; z is a complex (or real)
    number, base the base of log; for cdlog, z is x (a real) and base the
    base. Returns Message(stdout, stderr), each a str with one character per
    byte written (line ends included); both are empty for a call that prints
    nothing.

        >>> cxfun.message(cxfun.log, 2, 0).stderr
        '\\r\\nrun-time error M6202: MATH\\r\\n- log: SING error\\r\\n'
    """
    name = _name(function)
    if name == "cdlog":
        if base is None:
            raise TypeError("cdlog needs x and base")
        args = (float(z), float(base), 0.0)
    else:
        if (name == "log") != (base is not None):
            raise TypeError("log needs z and base" if name == "log" else f"{name} takes no base")
        # numpy's conversion, as the ufuncs take z: no arithmetic on the parts.
        z = np.complex128(z)
        args = (float(z.real), float(z.imag), 0.0 if base is None else float(base))
    return Message(*(_cxfun.message(name, args, stream).decode("latin-1") for stream in (1, 2)))
