#!/usr/bin/env python3
"""cxfun's ufuncs against numpy's own functions: time per element, in one run.

    PYTHONPATH=BUILD/python python3 python/bench/compare_numpy.py [--size N] [--repetitions R]

For every function with a numpy counterpart (sqrt: np.sqrt, ln: np.log, log
to the base 10: np.log10, asin: np.arcsin, ... atanh: np.arctanh) and each
region of the plane (modulus below 0.1, 0.1 to 100, 1e4 to 1e300; uniform
angles, moduli uniform in the disk below 0.1 and log-uniform above), both
evaluate the same N values (default 1,000,000, complex128) into an output
array made beforehand. The two calls alternate R times (default 7) after one
call each to warm up; the table has the median ns per element of each and
their ratio, cxfun / numpy, as a Markdown table. cdlog has no numpy
counterpart and is timed alone. The vector lanes in use are named first;
CXFUN_SIMD caps them.
"""
import argparse
import statistics
import time

import numpy as np

import cxfun

REGIONS = (("\\|z\\| < 0.1", None, 0.1), ("0.1–100", 0.1, 100.0), ("1e4–1e300", 1e4, 1e300))


def region_values(size, low, high, rng):
    if low is None:  # uniform in the disk
        modulus = high * np.sqrt(rng.random(size))
    else:
        modulus = np.exp(rng.uniform(np.log(low), np.log(high), size))
    return modulus * np.exp(1j * rng.uniform(-np.pi, np.pi, size))


def median_ns(calls, size, repetitions):
    """Median ns per element of each call, the calls alternating."""
    times = [[] for _ in calls]
    for call in calls:
        call()
    for _ in range(repetitions):
        for call, kept in zip(calls, times):
            start = time.perf_counter_ns()
            call()
            kept.append(time.perf_counter_ns() - start)
    return [statistics.median(kept) / size for kept in times]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--size", type=int, default=1_000_000)
    parser.add_argument("--repetitions", type=int, default=7)
    arguments = parser.parse_args()
    size, repetitions = arguments.size, arguments.repetitions
    rng = np.random.default_rng(20261213)
    pairs = [
        ("sqrt", lambda z, w: cxfun.sqrt(z, out=w), "np.sqrt", lambda z, w: np.sqrt(z, out=w)),
        ("ln", lambda z, w: cxfun.ln(z, out=w), "np.log", lambda z, w: np.log(z, out=w)),
        ("log (base 10)", lambda z, w: cxfun.log(z, 10.0, out=w), "np.log10",
         lambda z, w: np.log10(z, out=w)),
    ] + [(name, lambda z, w, f=getattr(cxfun, name): f(z, out=w), "np." + numpy_name,
          lambda z, w, f=getattr(np, numpy_name): f(z, out=w))
         for name, numpy_name in (("asin", "arcsin"), ("acos", "arccos"), ("atan", "arctan"),
                                  ("asinh", "arcsinh"), ("acosh", "arccosh"),
                                  ("atanh", "arctanh"))]

    print(f"cxfun {cxfun.__version__}, vector lanes {cxfun.simd_level()}, numpy {np.__version__}; "
          f"{size} values per region, median of {repetitions}")
    print()
    print("| function | region | cxfun ns | numpy ns | cxfun / numpy |")
    print("|---|---|---:|---:|---:|")
    with np.errstate(all="ignore"):
        for name, ours, numpy_name, theirs in pairs:
            for region, low, high in REGIONS:
                z = region_values(size, low, high, rng)
                w = np.empty_like(z)
                mine, numpys = median_ns([lambda: ours(z, w), lambda: theirs(z, w)], size,
                                         repetitions)
                print(f"| `{name}` vs `{numpy_name}` | {region} | {mine:.1f} | {numpys:.1f} | "
                      f"{mine / numpys:.2f} |")
        for region, low, high in REGIONS:
            x = np.abs(region_values(size, low, high, rng)) * rng.choice([-1.0, 1.0], size)
            w = np.empty(size, dtype=np.complex128)
            (mine,) = median_ns([lambda: cxfun.cdlog(x, 10.0, out=w)], size, repetitions)
            print(f"| `cdlog` (base 10) | {region} | {mine:.1f} | — | — |")


if __name__ == "__main__":
    main()
