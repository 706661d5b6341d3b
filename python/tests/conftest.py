"""What the tests of the package cxfun share: the single library to compare
with, and the identity check's corpora.

ctest runs them (`ctest -R python`) with PYTHONPATH pointing at the build
tree's package and these variables set:
  CXFUN_TEST_SINGLE_LIBRARY   libcxfun.so, the single exports
  CXFUN_TEST_GENERATE_CORPUS  cxfun_generate_corpus, the corpora's lines
  CXFUN_TEST_ENDING_TABLE     cxfun_ending_table, the single calls' outcomes
  CXFUN_TEST_EXAMPLES         the examples folder (the Dask example)
"""
import ctypes
import os
import re
import struct
import subprocess

import numpy as np
import pytest

import cxfun

FUNCTIONS = ("sqrt", "ln", "log", "cdlog", "asin", "acos", "atan", "asinh", "acosh", "atanh")


def pytest_report_header(config):
    return (f"cxfun {cxfun.__version__} from {os.path.dirname(cxfun.__file__)}, "
            f"vector lanes {cxfun.simd_level()}")


def environment_path(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.fail(f"{variable} is not set (ctest sets it: ctest -R python)")
    return path


def bits_of(values):
    """The bit patterns of an array of doubles (complex: both parts) as uint64."""
    return np.ascontiguousarray(values).view(np.float64).view(np.uint64)


def decode(text):
    """The bits of one number of a corpus line (tools/identity/corpus_line.h)."""
    sign = 0
    if text.startswith("-"):
        sign, text = 1 << 63, text[1:]
    if text == "inf":
        return sign | 0x7FF0000000000000
    if text == "nan":
        return sign | 0x7FF8000000000000
    nan = re.fullmatch(r"(s?)nan\(0x([0-9a-f]+)\)", text)
    if nan:
        head = 0x7FF0000000000000 if nan.group(1) else 0x7FF8000000000000
        return sign | head | int(nan.group(2), 16)
    return sign | struct.unpack("<Q", struct.pack("<d", float.fromhex(text)))[0]


class Requests:
    """The lines of one function: inputs as bits, (n, 3) uint64 (a, b, base;
    for cdlog x and the base), with the ufunc's arguments made from them."""

    def __init__(self, name, rows):
        self.name = name
        self.bits = np.array(rows, dtype=np.uint64).reshape(-1, 3)
        self.doubles = self.bits.view(np.float64)

    def __len__(self):
        return len(self.bits)

    def arguments(self):
        if self.name == "cdlog":
            return (self.doubles[:, 0].copy(), self.doubles[:, 1].copy())
        z = np.ascontiguousarray(self.doubles[:, :2]).view(np.complex128)[:, 0]
        return (z, self.doubles[:, 2].copy()) if self.name == "log" else (z,)


def read_corpus(*generator_arguments):
    """{function: Requests} of the lines the corpus generator prints, and the
    index of each line in its function's Requests, in the order of the lines."""
    lines = subprocess.run([environment_path("CXFUN_TEST_GENERATE_CORPUS"), *generator_arguments],
                           check=True, capture_output=True, text=True).stdout.splitlines()
    rows = {name: [] for name in FUNCTIONS}
    order = []
    for line in lines:
        name, *numbers = line.split()
        bits = [decode(number) for number in numbers] + [0] * (3 - len(numbers))
        order.append((name, len(rows[name])))
        rows[name].append(bits)
    return {name: Requests(name, rows[name]) for name in FUNCTIONS}, order, lines


def single_results(library, requests):
    """The single exports' results on the requests, (n, 2) uint64 bits. The
    arguments are passed by address into the arrays, so that no NaN passes
    through a floating-point register."""
    function = getattr(library, "cxfun_" + requests.name)
    function.restype = None
    function.argtypes = [ctypes.c_void_p] * (5 if requests.name == "log" else 4)
    inputs = np.ascontiguousarray(requests.doubles)
    results = np.zeros((len(requests), 2), dtype=np.float64)
    source, target = inputs.ctypes.data, results.ctypes.data
    for k in range(len(requests)):
        a, w = source + 24 * k, target + 16 * k
        if requests.name == "log":
            function(a, a + 8, a + 16, w, w + 8)
        else:
            function(a, a + 8, w, w + 8)
    return results.view(np.uint64)


@pytest.fixture(scope="session")
def single_library():
    return ctypes.CDLL(environment_path("CXFUN_TEST_SINGLE_LIBRARY"))


@pytest.fixture(scope="session")
def corpus():
    """The identity corpus's first 60,000 lines (no line ends the process)."""
    requests, _, _ = read_corpus("60000")
    return requests


@pytest.fixture(scope="session")
def ending():
    """The ending corpus (3,000 lines) and the single calls' outcomes on it:
    {function: (Requests, codes, result bits (n, 2), stdout bytes, stderr bytes)}."""
    requests, order, lines = read_corpus("--ending", "3000")
    table = subprocess.run([environment_path("CXFUN_TEST_ENDING_TABLE")], input="\n".join(lines) + "\n",
                           check=True, capture_output=True, text=True).stdout.splitlines()
    assert len(table) == len(lines)
    outcomes = {name: ([], [], [], []) for name in FUNCTIONS}
    for (name, _), row in zip(order, table):
        code, re_bits, im_bits, stdout, stderr = row.split()
        codes, results, outs, errs = outcomes[name]
        codes.append(int(code))
        results.append((int(re_bits, 16), int(im_bits, 16)))
        outs.append(b"" if stdout == "-" else bytes.fromhex(stdout))
        errs.append(b"" if stderr == "-" else bytes.fromhex(stderr))
    return {name: (requests[name], np.array(outcomes[name][0], dtype=np.uint8),
                   np.array(outcomes[name][1], dtype=np.uint64).reshape(-1, 2),
                   outcomes[name][2], outcomes[name][3])
            for name in FUNCTIONS if len(requests[name])}
