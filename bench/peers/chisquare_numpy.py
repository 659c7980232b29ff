#!/usr/bin/python3
"""The chi-square of the production model against one data set, written with numpy,
as a peer for the analysis benchmark's one-thread chi-square.

Reads the file the benchmark writes when PV_PEER_BINS names it: first line c_1 ... c_8
(seven numbers) and the beam momentum, then one bin per line: pmin pmax thmin thmax w e.
Everything that does not depend on the parameters (grid points, cosines) is prepared
once, as the C++ code prepares it; each timed call then evaluates the 10 x 10 grid of
every bin, averages it and sums the squared pulls. Prints the time per call in
microseconds (best of several rounds) and the chi-square.
"""
import sys
import timeit

import numpy as np


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: chisquare_numpy.py BINFILE")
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

    calls = 2000
    best = min(timeit.repeat(lambda: chisquare(c), number=calls, repeat=5)) / calls
    print(f"numpy chi-square: {best * 1e6:.1f} us per call, {len(w)} bins, chi2 = {chisquare(c):.10g}")


if __name__ == "__main__":
    main()
