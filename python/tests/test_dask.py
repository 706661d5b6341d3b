"""Dask: the ufuncs stay lazy on Dask arrays and compute the in-process
bytes, in this process and, through the example, on a local cluster of two
worker processes."""
import functools
import hashlib
import importlib.util
import os
import signal
import subprocess
import sys
import time

import dask.array as da
import numpy as np
import pytest

import cxfun
from conftest import environment_path


@pytest.fixture(scope="module")
def example():
    """examples/dask/asin_on_cluster.py as a module (its cluster starts only
    when it runs as a script)."""
    path = os.path.join(environment_path("CXFUN_TEST_EXAMPLES"), "dask", "asin_on_cluster.py")
    spec = importlib.util.spec_from_file_location("asin_on_cluster", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def test_ufuncs_on_dask_arrays_are_lazy_and_compute_the_in_process_bytes(example):
    n, chunk = 250_000, 30_000
    blocks_made = []

    def block(index):
        blocks_made.append(index.size)
        return example.values(index)

    z = example.values(np.arange(n, dtype=np.uint64))
    lazy_z = da.arange(n, chunks=chunk, dtype=np.uint64).map_blocks(
        block, dtype=np.complex128, meta=np.empty(0, dtype=np.complex128))
    with np.errstate(all="ignore"):
        for function in (cxfun.asin, cxfun.sqrt, cxfun.atanh):
            lazy = function(lazy_z)
            assert isinstance(lazy, da.Array) and lazy.chunks == lazy_z.chunks
            assert blocks_made == [], "the Dask array was computed before compute()"
            assert lazy.compute(scheduler="synchronous").tobytes() == function(z).tobytes()
            assert sum(blocks_made) == n
            blocks_made.clear()
        lazy = cxfun.log(lazy_z, da.from_array(np.resize([2.0, 10.0, 0.0], n), chunks=chunk))
        assert lazy.compute(scheduler="synchronous").tobytes() == \
            cxfun.log(z, np.resize([2.0, 10.0, 0.0], n)).tobytes()

    codes = cxfun.status(cxfun.asin, z)
    assert set(codes.tolist()) == {0, 2, 3}
    for lazy in (da.map_blocks(cxfun.status, cxfun.asin, lazy_z, dtype=np.uint8),
                 da.apply_gufunc(functools.partial(cxfun.status, cxfun.asin), "()->()", lazy_z,
                                 meta=np.empty(0, dtype=np.uint8)),
                 cxfun.status(cxfun.asin, lazy_z)):
        assert isinstance(lazy, da.Array)
        assert lazy.compute(scheduler="synchronous").tobytes() == codes.tobytes()


def group_alive(group):
    try:
        os.killpg(group, 0)
        return True
    except ProcessLookupError:
        return False


def test_the_example_on_a_local_cluster_computes_the_in_process_bytes_and_stops(example):
    elements, chunk = 600_000, 75_000
    # Its own session, so that nothing of the cluster can outlive the test.
    process = subprocess.Popen(
        [sys.executable, example.__file__, "--elements", str(elements), "--chunk", str(chunk),
         "--timeout", "150"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
        start_new_session=True)
    try:
        out, err = process.communicate(timeout=240)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        pytest.fail("the example did not end within 240 s")
    finally:
        deadline = time.monotonic() + 20
        while group_alive(process.pid) and time.monotonic() < deadline:
            time.sleep(0.2)
        stopped = not group_alive(process.pid)
        if not stopped:
            os.killpg(process.pid, signal.SIGKILL)
    assert process.returncode == 0, err[-4000:]
    assert stopped, "worker processes outlived the example by 20 s"

    z = example.values(np.arange(elements, dtype=np.uint64))
    with np.errstate(all="ignore"):
        w = cxfun.asin(z)
    counts = np.bincount(cxfun.status(cxfun.asin, z), minlength=4)
    assert counts[2] > 0 and counts[3] > 0
    assert out.splitlines() == [
        f"cluster: asin of {elements} elements, sha256 {hashlib.sha256(w).hexdigest()}",
        "cluster: status codes " + " ".join(f"{c}: {counts[c]}" for c in range(4) if counts[c]),
        "identical bytes on the cluster and in process",
    ]
