"""The ufuncs against the single exports: bits, casting, out= and where=,
strides and lengths, scalars, every level of vector lanes, threads and
pickling."""
import concurrent.futures
import os
import pickle
import platform
import subprocess
import sys

import numpy as np
import pytest

import cxfun
from conftest import FUNCTIONS, bits_of, single_results

UFUNCS = {name: getattr(cxfun, name) for name in FUNCTIONS}


def quietly(function, *args, **kwargs):
    with np.errstate(all="ignore"):
        return function(*args, **kwargs)


def test_bits_are_the_single_exports_on_the_identity_corpus(corpus, single_library):
    for name, requests in corpus.items():
        assert len(requests) > 1000, f"{name}: the corpus has only {len(requests)} lines"
        # No line of this corpus ends the process; the direct functions'
        # special values may raise a condition.
        results = quietly(UFUNCS[name], *requests.arguments())
        expected = single_results(single_library, requests)
        assert results.dtype == np.complex128
        differ = np.flatnonzero((bits_of(results).reshape(-1, 2) != expected).any(axis=1))
        assert differ.size == 0, (
            f"{name}: {differ.size} of {len(requests)} differ, first with inputs "
            f"{[hex(b) for b in requests.bits[differ[0]]]}: "
            f"{[hex(b) for b in bits_of(results).reshape(-1, 2)[differ[0]]]} against "
            f"{[hex(b) for b in expected[differ[0]]]}")
        assert not cxfun.status(name, *requests.arguments()).any(), name


def vector_levels():
    """The levels of vector lanes this CPU runs."""
    machine = platform.machine()
    if machine in ("aarch64", "arm64"):
        return ["scalar", "neon"]
    with open("/proc/cpuinfo") as cpuinfo:
        flags = set(cpuinfo.read().split())
    return ["scalar", "sse2"] + [level for level, flag in (("avx2", "avx2"), ("avx512", "avx512f"))
                                 if flag in flags]


LEVEL_SCRIPT = """
import sys
import numpy as np
import cxfun
inputs = np.load(sys.argv[1])
results = [cxfun.status("atan", inputs)]
with np.errstate(all="ignore"):
    for name in ("sqrt", "asin", "acos", "atan", "asinh", "acosh", "atanh"):
        results.append(getattr(cxfun, name)(inputs).view(np.uint8))
np.save(sys.argv[2], np.concatenate(results))
print(cxfun.simd_level())
"""


def test_every_level_of_vector_lanes_gives_the_same_bits(corpus, tmp_path):
    # The lanes take moduli up to 0.1 (the square root: all), in runs of 2, 4
    # or 8; mixed with the corpus's other regions and with ending elements.
    rng = np.random.default_rng(7)
    near = rng.uniform(-0.07, 0.07, 6000) + 1j * rng.uniform(-0.07, 0.07, 6000)
    mixed = np.concatenate([near, corpus["asin"].arguments()[0][:6000],
                            [complex("nan"), 1j, -1j, 1.5e308 + 1.5e308j] * 25])
    inputs = mixed[rng.permutation(mixed.size)]
    np.save(tmp_path / "inputs.npy", inputs)
    outputs = {}
    for level in vector_levels():
        run = subprocess.run([sys.executable, "-c", LEVEL_SCRIPT, str(tmp_path / "inputs.npy"),
                              str(tmp_path / f"{level}.npy")],
                             env={**os.environ, "CXFUN_SIMD": level}, capture_output=True,
                             text=True, timeout=120)
        assert run.returncode == 0, run.stderr
        assert run.stdout.strip() == level, f"asked for {level}, ran at {run.stdout.strip()}"
        outputs[level] = np.load(tmp_path / f"{level}.npy")
    assert len(outputs) >= 2
    for level, output in outputs.items():
        assert np.array_equal(output, outputs["scalar"]), f"{level} differs from scalar"


# One row per way numpy may hand over an argument: (argument, complex128 value).
CAST_ROWS = [
    (np.array([0.5, -2.0]), np.array([0.5, -2.0], dtype=np.complex128)),
    (np.array([1, -3], dtype=np.int64), np.array([1, -3], dtype=np.complex128)),
    (np.array([7, 200], dtype=np.uint8), np.array([7, 200], dtype=np.complex128)),
    (np.array([0.1 + 0.2j], dtype=np.complex64),
     np.array([0.1 + 0.2j], dtype=np.complex64).astype(np.complex128)),
    (np.array([True, False]), np.array([1, 0], dtype=np.complex128)),
    ([0.25j, 3], np.array([0.25j, 3])),
]


def same_bits(x, y):
    return bits_of(x).tolist() == bits_of(y).tolist()


@pytest.mark.parametrize("argument, value", CAST_ROWS, ids=lambda x: str(getattr(x, "dtype", x)))
def test_inputs_are_cast_safely_to_complex128_and_float64(argument, value):
    for name in ("sqrt", "asin", "atanh"):
        assert same_bits(quietly(UFUNCS[name], argument), quietly(UFUNCS[name], value)), name
    if not np.iscomplexobj(argument):
        # log's base and cdlog's two inputs are float64.
        real = value.real.copy()
        assert same_bits(quietly(cxfun.log, 2.5j, argument), quietly(cxfun.log, 2.5j, real))
        assert same_bits(quietly(cxfun.cdlog, argument, argument), quietly(cxfun.cdlog, real, real))


# (function, arguments, the dtype the message names): no safe cast.
REFUSED = [
    ("asin", (np.array([1], dtype=np.clongdouble),), "complex256"),
    ("sqrt", (np.array(["1"]),), "<U1"),
    ("atan", (np.array([1j], dtype=object),), "object"),
    ("log", (np.array([2.0]), np.array([10j])), "complex128"),
    ("cdlog", (np.array([1j]), 2.0), "complex128"),
    ("cdlog", (2.0, np.array([10], dtype=np.longdouble)), "float128"),
]


@pytest.mark.parametrize("name, arguments, dtype", REFUSED, ids=[r[0] + "-" + r[2] for r in REFUSED])
def test_inputs_without_a_safe_cast_are_a_type_error_naming_function_and_dtype(name, arguments,
                                                                                dtype):
    with pytest.raises(TypeError) as error:
        UFUNCS[name](*arguments)
    assert f"cxfun.{name} " in str(error.value) and dtype in str(error.value), str(error.value)


def test_scalars_and_zero_dimensional_arrays_give_complex128_scalars():
    expected = cxfun.asin(np.array([0.5 + 0.25j]))[0]
    for argument in (0.5 + 0.25j, np.complex128(0.5 + 0.25j), np.array(0.5 + 0.25j)):
        result = cxfun.asin(argument)
        assert type(result) is np.complex128 and bits_of(result).tolist() == \
            bits_of(expected).tolist()
    assert type(cxfun.log(8, 2)) is np.complex128 and cxfun.log(8, 2) == 2.9999999999999996
    assert cxfun.cdlog(1000, 10) == 2.9999999999999996
    assert cxfun.sqrt(-4) == 2j and type(cxfun.status("sqrt", -4)) is np.uint8


def test_out_where_and_broadcasting():
    rng = np.random.default_rng(3)
    z = rng.normal(size=(4, 5)) + 1j * rng.normal(size=(4, 5))
    bases = np.array([2.0, 10.0, 0.5, 7.0, 1e-300])
    expected = cxfun.log(z, np.broadcast_to(bases, z.shape).copy())
    assert bits_of(cxfun.log(z, bases)).tolist() == bits_of(expected).tolist()

    out = np.full(z.shape, 9 + 9j)
    mask = rng.random(z.shape) < 0.5
    returned = cxfun.log(z, bases, out=out, where=mask)
    assert returned is out
    assert bits_of(out[mask]).tolist() == bits_of(expected[mask]).tolist()
    assert (out[~mask] == 9 + 9j).all()

    codes = np.full(z.shape, 77, dtype=np.uint8)
    cxfun.status(cxfun.log, z, bases, out=codes, where=mask)
    assert (codes[mask] == 0).all() and (codes[~mask] == 77).all()

    with pytest.raises(TypeError):
        cxfun.asin(z, out=np.zeros(z.shape))  # complex128 into float64


def layouts(values):
    """values (complex128, 1-D) in the layouts numpy may hand to the loop:
    (name, input array, output array or None)."""
    n = values.size
    padded = np.zeros(3 * n + 1, dtype=np.complex128)
    padded[1::3] = values
    unaligned = np.frombuffer(b"\0" + values.tobytes(), dtype=np.complex128, offset=1)
    structured = np.zeros(n, dtype=[("flag", "u1"), ("z", "c16")])
    structured["z"] = values
    column = np.zeros((n, 2), dtype=np.complex128, order="F")
    column[:, 1] = values
    yield "contiguous", values.copy(), None
    yield "reversed", values[::-1].copy()[::-1], None
    yield "every third", padded[1::3], None
    yield "unaligned", unaligned, None
    yield "17-byte stride", structured["z"], None
    yield "column of a Fortran array", column[:, 1], None
    in_place = values.copy()
    yield "in place", in_place, in_place
    yield "reversed output", values.copy(), np.zeros(n, dtype=np.complex128)[::-1]


def test_strides_and_lengths_0_to_67_give_each_element_its_own_bits():
    rng = np.random.default_rng(11)
    # Lane elements, single-path elements and ending ones, shuffled.
    pool = np.concatenate([rng.uniform(-0.09, 0.09, 40) + 1j * rng.uniform(-0.09, 0.09, 40),
                           rng.uniform(-5, 5, 20) + 1j * rng.uniform(-5, 5, 20),
                           [1j, -1, 1, complex("nan"), complex(0, float("inf")), 1.5e308j,
                            0.0, 1e300 + 1e300j]])
    pool = pool[rng.permutation(pool.size)][:67]
    for name in ("sqrt", "ln", "asin", "acos", "atan", "asinh", "acosh", "atanh"):
        ufunc = UFUNCS[name]
        # Each element alone, in a call of one element.
        alone = np.array([quietly(ufunc, pool[k:k + 1])[0] for k in range(pool.size)])
        codes = np.array([cxfun.status(name, pool[k:k + 1])[0] for k in range(pool.size)])
        for n in range(68):
            for layout, argument, out in layouts(pool[:n]):
                before = argument.copy()
                got_codes = cxfun.status(name, argument)
                result = quietly(ufunc, argument, out=out) if out is not None else \
                    quietly(ufunc, argument)
                where = f"{name}, {n} elements, {layout}"
                assert bits_of(result).tolist() == bits_of(alone[:n]).tolist(), where
                assert got_codes.tolist() == codes[:n].tolist(), where
                if out is None:
                    assert bits_of(argument).tolist() == bits_of(before).tolist(), where
        # Long arrays, which the loop takes in several pieces.
        long = np.resize(pool, 9001)
        expected = bits_of(np.resize(alone, 9001)).tolist()
        for layout, argument, out in layouts(long):
            result = quietly(ufunc, argument, out=out) if out is not None else \
                quietly(ufunc, argument)
            assert bits_of(result).tolist() == expected, f"{name}, 9001 elements, {layout}"


def test_log_and_cdlog_take_strided_and_broadcast_bases():
    rng = np.random.default_rng(5)
    z = rng.normal(size=67) + 1j * rng.normal(size=67)
    bases = np.array([10.0, 0.0, -2.0, 1.0, float("nan"), 2.0, float("inf")])
    for n in (0, 1, 7, 30, 67):
        for base in bases:
            alone = np.array([quietly(cxfun.log, z[k], base) for k in range(n)], dtype=np.complex128)
            assert bits_of(quietly(cxfun.log, z[:n], base)).tolist() == bits_of(alone).tolist()
            x = z.real[:n]
            alone = np.array([quietly(cxfun.cdlog, x[k], base) for k in range(n)], dtype=np.complex128)
            assert bits_of(quietly(cxfun.cdlog, x[::-1], base)[::-1]).tolist() == \
                bits_of(alone).tolist()
        column = np.resize(bases, n)
        alone = np.array([quietly(cxfun.log, z[k], column[k]) for k in range(n)], dtype=np.complex128)
        assert bits_of(quietly(cxfun.log, z[:n][::-1], column[::-1])[::-1]).tolist() == \
            bits_of(alone).tolist()


def test_threads_at_once_give_one_thread_s_bits(corpus):
    # Long arrays, so that numpy releases the GIL inside each call, with
    # ending elements among them.
    rng = np.random.default_rng(9)
    z = np.concatenate([corpus["asin"].arguments()[0],
                        rng.uniform(-0.05, 0.05, 20000) + 1j * rng.uniform(-0.05, 0.05, 20000),
                        [1j, complex("nan"), 1.5e308 + 0j] * 500])
    z = z[rng.permutation(z.size)]
    names = [name for name in FUNCTIONS if name not in ("log", "cdlog")]
    expected = {name: bits_of(quietly(UFUNCS[name], z)).tobytes() for name in names}
    expected_codes = {name: cxfun.status(name, z).tobytes() for name in names}
    assert expected_codes["atan"].count(0) < z.size - 1000

    def run(k):
        name = names[k % len(names)]
        with np.errstate(all="ignore"):
            return name, bits_of(UFUNCS[name](z)).tobytes(), cxfun.status(name, z).tobytes()

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for name, result, codes in pool.map(run, range(3 * len(names))):
            assert result == expected[name], name
            assert codes == expected_codes[name], name


def test_ufuncs_pickle_by_name():
    for name in FUNCTIONS:
        ufunc = UFUNCS[name]
        assert isinstance(ufunc, np.ufunc) and ufunc.__name__ == name
        data = pickle.dumps(ufunc)
        assert pickle.loads(data) is ufunc
        assert b"cxfun" in data and len(data) < 40, data
    status = getattr(cxfun._cxfun, "asin_status")
    assert pickle.loads(pickle.dumps(status)) is status
    # In a fresh interpreter, which imports cxfun to find them.
    run = subprocess.run([sys.executable, "-c",
                          "import pickle, sys\n"
                          "f = pickle.loads(sys.stdin.buffer.read())\n"
                          "print(f(8.0, 2.0).real.hex())"],
                         input=pickle.dumps(cxfun.log), capture_output=True, timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout.decode().strip() == (2.9999999999999996).hex()
