"""Errors the numpy way: which condition each kind of element raises under
the three errstate settings, the status codes, the NaNs and the messages of
the ending corpus."""
import warnings

import numpy as np
import pytest

import cxfun
from conftest import bits_of

NAN = float("nan")
INF = float("inf")

NUMPY_WORDS = {"divide": "divide by zero", "over": "overflow", "invalid": "invalid value"}

# (function, arguments, conditions raised, status code)
ROWS = [
    # Elements whose single call ends the process.
    ("atan", (1j,), {"divide"}, 2),
    ("atan", (complex(1e-9, -1 - 2e-9),), {"divide"}, 2),
    ("atanh", (1.0,), {"divide"}, 2),
    ("atanh", (-1.0,), {"divide"}, 2),
    ("asin", (1.5e308 + 1.5e308j,), {"over"}, 2),
    ("acosh", (complex(-1e308, 1.7e308),), {"over"}, 2),
    ("asin", (complex(NAN, 0.5),), {"invalid"}, 3),
    ("acos", (complex(0.5, INF),), {"invalid"}, 3),
    ("asinh", (complex(INF, 0),), {"invalid"}, 3),
    ("atan", (complex(-INF, 1),), {"invalid"}, 2),
    ("log", (2.0, 0.0), {"divide"}, 3),
    ("log", (2.0, -0.0), {"divide"}, 3),
    ("log", (complex(NAN, 1), 0.0), {"divide"}, 3),
    ("log", (2.0, -10.0), {"invalid"}, 3),
    ("log", (2.0, NAN), {"invalid"}, 3),
    ("log", (2.0, -INF), {"invalid"}, 3),
    # Elements that return a pole or a NaN from inputs without one.
    ("ln", (0.0,), {"divide"}, 0),
    ("log", (0.0, 10.0), {"divide"}, 0),
    ("log", (2.0, 1.0), {"divide", "invalid"}, 0),  # (inf, 0 / 0)
    ("cdlog", (0.0, 10.0), {"divide", "invalid"}, 0),
    ("cdlog", (2.0, 1.0), {"invalid"}, 0),
    ("ln", (complex(1, INF),), {"invalid"}, 0),
    ("sqrt", (complex(1, INF),), {"invalid"}, 0),
    # Elements that raise nothing: the library's own overflow on the way to
    # a finite value, NaN in from NaN out, infinity in from infinity out.
    ("asin", (1e300 + 1e300j,), set(), 0),
    ("acosh", (1e300 + 1e300j,), set(), 0),
    ("atan", (1e300 + 1e-300j,), set(), 0),
    ("ln", (complex(NAN, 1),), set(), 0),
    ("sqrt", (complex(NAN, 0),), set(), 0),
    ("ln", (complex(-INF, 0),), set(), 0),
    ("cdlog", (INF, 10.0), {"invalid"}, 0),
    ("sqrt", (complex(-4, 0),), set(), 0),
]


def row_id(row):
    return f"{row[0]}{row[1]}"


@pytest.mark.parametrize("name, arguments, conditions, code", ROWS, ids=[row_id(r) for r in ROWS])
def test_each_kind_of_element_under_the_three_errstate_settings(name, arguments, conditions, code):
    ufunc = getattr(cxfun, name)
    assert cxfun.status(ufunc, *arguments) == code
    # warn: numpy's RuntimeWarning, once per condition.
    with warnings.catch_warnings(record=True) as caught, np.errstate(all="warn"):
        warnings.simplefilter("always")
        result = ufunc(*arguments)
    said = sorted(str(w.message) for w in caught)
    assert said == sorted(f"{NUMPY_WORDS[c]} encountered in {name}" for c in conditions)
    assert all(w.category is RuntimeWarning for w in caught)
    if code >= cxfun.STOP:
        assert np.isnan(result.real) and np.isnan(result.imag)
    # raise: FloatingPointError for the first condition.
    with np.errstate(all="raise"):
        if conditions:
            with pytest.raises(FloatingPointError, match=f"encountered in {name}"):
                ufunc(*arguments)
        else:
            ufunc(*arguments)
    # ignore: silent, the same bits.
    with warnings.catch_warnings(), np.errstate(all="ignore"):
        warnings.simplefilter("error")
        assert bits_of(ufunc(*arguments)).tolist() == bits_of(result).tolist()


def reported(function, *arguments, **keywords):
    with warnings.catch_warnings(record=True) as caught, np.errstate(all="warn"):
        warnings.simplefilter("always")
        function(*arguments, **keywords)
    return sorted(str(w.message) for w in caught)


def test_conditions_of_every_chunk_and_every_loop_call_reach_numpy_once():
    both = ["divide by zero encountered in atan", "invalid value encountered in atan"]
    # One loop call, worked in chunks: an ending element in the first chunk
    # and one in the last.
    z = np.full(10000, 0.5 + 0.5j)
    z[3], z[9990], z[5000] = 1j, complex(NAN, 0), 1e300 + 1e300j
    assert reported(cxfun.atan, z) == both
    # Several loop calls: numpy casts complex64 to complex128 in buffers of
    # 8,192 elements and calls the loop on each; the first buffer's condition
    # survives the calls after it.
    narrow = np.full(30000, 0.5 + 0.5j, dtype=np.complex64)
    narrow[3], narrow[-3] = 1j, complex(NAN, 0)
    assert reported(cxfun.atan, narrow) == both
    grid = np.full((300, 3), 0.5 + 0.5j)
    grid[0, 0], grid[299, 1] = 1j, complex(NAN, 0)
    # In place, the conditions come from the inputs the results replace.
    assert reported(cxfun.atan, grid, out=grid) == both
    # Masked elements are not computed, so they raise nothing.
    mask = np.ones(z.size, dtype=bool)
    mask[[3, 9990]] = False
    assert reported(cxfun.atan, z, where=mask, out=np.zeros_like(z)) == []
    # Nor does the status function.
    assert reported(cxfun.status, cxfun.atan, z) == []


def test_ending_corpus_codes_nans_and_messages_are_the_single_calls(ending):
    for name, (requests, codes, expected, stdouts, stderrs) in ending.items():
        ufunc = getattr(cxfun, name)
        arguments = requests.arguments()
        assert cxfun.status(ufunc, *arguments).tolist() == codes.tolist(), name
        with np.errstate(all="ignore"):
            results = bits_of(ufunc(*arguments)).reshape(-1, 2)
        differ = np.flatnonzero((results != expected).any(axis=1))
        assert differ.size == 0, (f"{name}: inputs {[hex(b) for b in requests.bits[differ[0]]]} "
                                  f"give {[hex(b) for b in results[differ[0]]]}, the single call "
                                  f"{[hex(b) for b in expected[differ[0]]]}")
        for k in range(len(requests)):
            text = cxfun.message(ufunc, *(argument[k] for argument in arguments))
            assert (text.stdout.encode("latin-1"), text.stderr.encode("latin-1")) == \
                (stdouts[k], stderrs[k]), f"{name} {[hex(b) for b in requests.bits[k]]}"
    every_code = np.concatenate([outcome[1] for outcome in ending.values()])
    assert set(every_code.tolist()) >= {0, 2, 3}


def test_message_is_the_text_of_the_single_call():
    assert cxfun.message(cxfun.log, 2, 0) == cxfun.Message(
        "", "\r\nrun-time error M6202: MATH\r\n- log: SING error\r\n")
    assert cxfun.message("sqrt", -4) == cxfun.Message("", "")
    assert cxfun.message("atan", 1j).stdout.startswith("\n *** TERMINAL ERROR 5 from ZATAN.")
    for wrong in (np.sin, "exp", cxfun.status):
        with pytest.raises(ValueError, match="not one of cxfun's functions"):
            cxfun.message(wrong, 1)
    with pytest.raises(TypeError):
        cxfun.message(cxfun.log, 2)
    with pytest.raises(TypeError):
        cxfun.message(cxfun.asin, 2, 10)
