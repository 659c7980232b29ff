#!/usr/bin/python3
"""The chi-square of the production model against one data set, written with numpy,
as a peer for the analysis benchmark's one-thread chi-square.

    chisquare_numpy.py BINFILE [RESULTS.json ...]

Reads the file the benchmark writes when PV_PEER_BINS names it: first line c_1 ... c_8
(seven numbers) and the beam momentum, then one bin per line: pmin pmax thmin thmax w e.
Everything that does not depend on the parameters (grid points, cosines) is prepared
once, as the C++ code prepares it; each timed call then evaluates the 10 x 10 grid of
every bin, averages it and sums the squared pulls. Prints the best time per call of
several rounds, wall clock and processor time, and the chi-square; with Google
Benchmark JSON results, also the best time of each benchmark in them and how many
times faster than numpy it is.
"""
import json
import sys
import time
import timeit

import numpy as np


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: chisquare_numpy.py BINFILE [RESULTS.json ...]")
    with open(sys.argv[1]) as f:
        head = [float(x) for x in f.readline().split()]
        rows = np.array([[float(x) for x in line.split()] for line in f if line.strip()])
    c, beam = np.array(head[:7]), head[7]
    pmin, pmax, thmin, thmax, w, e = rows.T

    u = np.arange(10) * 0.1 + 0.05
    p = (pmin[:, None] + u[None, :] * (pmax - pmin)[:, None])[:, :, None]  # bin, momentum, 1
    th = (thmin[:, None] + u[None, :] * (thmax - thmin)[:, None])[:, None, :]  # bin, 1, angle
    cosm1 = np.cos(th) - 1.0
    live = beam > p

    def chisquare(c):
        model = (c[0] * p ** c[1] * (1.0 - p / beam) *
                 np.exp(-c[2] * p ** c[3] * beam ** -c[3] -
                        th * c[4] * (p - beam * c[5] * np.exp(c[6] * cosm1))))
        model = np.where(live, model, 0.0)
        average = 0.01 * model.sum(axis=(1, 2))
        return np.sum(((w - average) / e) ** 2)

    calls = 1000
    wall = min(timeit.repeat(lambda: chisquare(c), number=calls, repeat=7)) / calls
    cpu = min(timeit.Timer(lambda: chisquare(c), timer=time.process_time)
              .repeat(number=calls, repeat=7)) / calls
    print(f"{len(w)} bins, numpy chi2 = {chisquare(c):.10g}")
    print(f"{'':45} {'wall us':>9} {'cpu us':>9} {'numpy/wall':>11} {'numpy/cpu':>10}")
    print(f"{'numpy':45} {wall * 1e6:9.1f} {cpu * 1e6:9.1f}")
    for path in sys.argv[2:]:
        with open(path) as f:
            runs = [b for b in json.load(f)["benchmarks"] if b.get("run_type") == "iteration"]
        for name in dict.fromkeys(b["run_name"] for b in runs):
            mine = [b for b in runs if b["run_name"] == name]
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[mine[0]["time_unit"]]
            bw = min(b["real_time"] for b in mine) * scale
            bc = min(b["cpu_time"] for b in mine) * scale
            label = f"{name} ({mine[0].get('label', '')})"
            print(f"{label:45} {bw:9.1f} {bc:9.1f} {wall * 1e6 / bw:11.2f} {cpu * 1e6 / bc:10.2f}")


if __name__ == "__main__":
    main()
