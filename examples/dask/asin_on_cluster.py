#!/usr/bin/env python3
"""cxfun's ufuncs on a Dask array, computed on a local cluster.

    python3 asin_on_cluster.py [--elements N] [--chunk N] [--timeout SECONDS]

Starts a distributed.LocalCluster of two worker processes listening on
127.0.0.1 only, builds a lazy Dask array of N complex values (default ten
million, in chunks of a million), and computes cxfun.asin of it and, through
map_blocks, the status code of every element on the cluster. It then
computes the same in this process with numpy and prints:

    cluster: asin of N elements, sha256 HEX
    cluster: status codes 0: N0 2: N2 3: N3
    identical bytes on the cluster and in process

and exits with status 0, or 1 where the two differ. The whole run is bounded
by --timeout (default 600 s): past it the cluster is closed and the script
ends with status 1. The cluster is closed on every way out.

The values are made from each element's index alone (the same on every
worker and here), moduli from 1e-3 to 1e3 with a NaN (status 3) every
99,991 elements and a modulus beyond the largest double (status 2) every
100,003. Those elements warn in the workers' logs as numpy warns for them.
"""
import argparse
import hashlib
import signal
import sys

import dask.array as da
import numpy as np
from distributed import Client, LocalCluster

import cxfun


def values(index):
    """The complex values of the elements with these indices (uint64)."""
    mixed = index * np.uint64(0x9E3779B97F4A7C15)  # splitmix64, wrapping
    mixed = (mixed ^ (mixed >> np.uint64(30))) * np.uint64(0xBF58476D1CE4E5B9)
    mixed = (mixed ^ (mixed >> np.uint64(27))) * np.uint64(0x94D049BB133111EB)
    mixed = mixed ^ (mixed >> np.uint64(31))
    unit = (mixed >> np.uint64(11)).astype(np.float64) * 2.0**-53  # [0, 1)
    angle = (mixed & np.uint64(0xFFFFF)).astype(np.float64) * (2 * np.pi / 2.0**20)
    z = 10.0 ** (6.0 * unit - 3.0) * np.exp(1j * angle)
    z[index % np.uint64(99991) == 0] = complex("nan")
    z[index % np.uint64(100003) == 7] = 1.5e308 + 1.5e308j
    return z


def run(elements, chunk):
    # Every server of the cluster, the HTTP ones (dashboard, metrics)
    # included, listens on 127.0.0.1 only, on a port the system chooses.
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0"
                      ) as cluster, Client(cluster) as client:
        index = da.arange(elements, chunks=chunk, dtype=np.uint64)
        z = index.map_blocks(values, dtype=np.complex128)
        w = cxfun.asin(z)  # lazy: a Dask array, nothing computed yet
        codes = da.map_blocks(cxfun.status, cxfun.asin, z, dtype=np.uint8)
        assert isinstance(w, da.Array) and isinstance(codes, da.Array)
        w_cluster, codes_cluster = client.gather(client.compute([w, codes]))

    counts = np.bincount(codes_cluster, minlength=4)
    print(f"cluster: asin of {elements} elements, sha256 {hashlib.sha256(w_cluster).hexdigest()}")
    print("cluster: status codes " + " ".join(f"{code}: {count}" for code, count in enumerate(counts)
                                              if count))
    z_here = values(np.arange(elements, dtype=np.uint64))
    with np.errstate(all="ignore"):
        w_here = cxfun.asin(z_here)
    same = w_cluster.tobytes() == w_here.tobytes() and \
        codes_cluster.tobytes() == cxfun.status(cxfun.asin, z_here).tobytes()
    print("identical bytes on the cluster and in process" if same else
          "DIFFERENT bytes on the cluster and in process")
    return 0 if same else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--elements", type=int, default=10_000_000)
    parser.add_argument("--chunk", type=int, default=1_000_000)
    parser.add_argument("--timeout", type=int, default=600)
    arguments = parser.parse_args()

    def give_up(signum, frame):
        raise TimeoutError(f"not done within {arguments.timeout} s")

    # The alarm raises in this thread, and the with-statements close the
    # client and the cluster on the way out.
    signal.signal(signal.SIGALRM, give_up)
    signal.alarm(arguments.timeout)
    try:
        return run(arguments.elements, arguments.chunk)
    except TimeoutError as error:
        print(f"asin_on_cluster: {error}", file=sys.stderr)
        return 1
    finally:
        signal.alarm(0)


if __name__ == "__main__":
    sys.exit(main())
