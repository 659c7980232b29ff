#!/usr/bin/python3
"""Side by side in one run: the Python module pionfit against the same calls made from
C++, and the module's Newton fit against iminuit's MIGRAD + HESSE minimising the
module's own chi-square.

  module vs C++   pionfit.chisquare(dataset, params) and pionfit.fit(dataset) against
                  `modulepeer`, which makes the calls the module makes (the kept
                  prepared chi-square; the problem, the map and the fit with its yield)
                  in a C++ process: the ratio is what the Python layer costs.
  fit vs iminuit  MIGRAD + HESSE of iminuit on cost(c) = pionfit.chisquare(dataset, c),
                  the very chi-square of the fit, from the same start (the data set's
                  parameter file): times, minima and errors.

Both sides of each comparison run in turn, several times; each time is the least of its
rounds (wall clock; processor time of all threads beside it). Needs Debian's
python3-numpy and python3-iminuit (for this comparison only) and a Release build.
Usage: bench/peers/python_module.py [--build DIR] [--data DIR] [--momentum 8]
       [--charge plus] [--rounds 5] [--calls 2000] [--repeat 3]
"""
import argparse
import os
import subprocess
import sys
import time

import numpy as np


def best(rounds, calls, body):
    """The least wall and processor seconds per call of body(k), calls times a round."""
    wall, cpu = float("inf"), float("inf")
    for _ in range(rounds):
        t, c = time.perf_counter(), time.process_time()
        for k in range(calls):
            body(k)
        wall = min(wall, (time.perf_counter() - t) / calls)
        cpu = min(cpu, (time.process_time() - c) / calls)
    return wall, cpu


def cxx(peer, data, a):
    out = subprocess.run([peer, data, str(a.momentum), a.charge, str(a.rounds), str(a.calls)],
                         check=True, capture_output=True, text=True).stdout
    lines = {f[0]: [float(x) for x in f[1:]] for f in (line.split() for line in out.splitlines())}
    return lines["chisquare"], lines["fit"]


def module(pionfit, d, a):
    start = d.params
    other = start.copy()
    other[2] *= 1.0001
    params = (start, other)
    cw, cc = best(a.rounds, a.calls, lambda k: pionfit.chisquare(d, params[k % 2]))
    result = []
    fw, fc = best(a.rounds, max(1, a.calls // 100), lambda k: result.append(pionfit.fit(d)))
    return (cw, cc, pionfit.chisquare(d, start).value), (fw, fc, result[-1].chisquare), result[-1]


def minuit(pionfit, d, a):
    from iminuit import Minuit
    start = d.params

    def cost(c):
        return pionfit.chisquare(d, c).value

    runs = []
    for _ in range(a.rounds):
        m = Minuit(cost, start, name=["c1", "c2", "c3", "c4", "c6", "c7", "c8"])
        m.errordef = Minuit.LEAST_SQUARES
        t, c = time.perf_counter(), time.process_time()
        m.migrad()
        m.hesse()
        runs.append((time.perf_counter() - t, time.process_time() - c, m))
    fastest = min(runs, key=lambda r: r[0])
    return fastest[0], min(r[1] for r in runs), fastest[2]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(root, "build"))
    ap.add_argument("--data", default=None)
    ap.add_argument("--momentum", type=int, default=8)
    ap.add_argument("--charge", default="plus", choices=["plus", "minus"])
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--calls", type=int, default=2000)
    ap.add_argument("--repeat", type=int, default=3)
    a = ap.parse_args()
    data = a.data or os.path.join(a.build, "testdata", "sample")
    sys.path.insert(0, os.path.join(a.build, "python"))
    import pionfit
    peer = os.path.join(a.build, "bench", "peers", "modulepeer")
    d = pionfit.DataFolder(data).dataset(momentum=a.momentum, charge=a.charge)

    c_chi, c_fit, p_chi, p_fit = [float("inf")] * 2, [float("inf")] * 2, [float("inf")] * 2, \
        [float("inf")] * 2
    m_best = [float("inf"), float("inf"), None]
    for _ in range(a.repeat):
        (cw, cc, cvalue), (fw, fc, fvalue) = cxx(peer, data, a)
        (pw, pc, pvalue), (qw, qc, qvalue), result = module(pionfit, d, a)
        mw, mc, m = minuit(pionfit, d, a)
        if (cvalue, fvalue) != (pvalue, qvalue):
            sys.exit(f"the module's numbers differ from C++: {pvalue} {qvalue} / {cvalue} {fvalue}")
        c_chi = [min(c_chi[0], cw), min(c_chi[1], cc)]
        c_fit = [min(c_fit[0], fw), min(c_fit[1], fc)]
        p_chi = [min(p_chi[0], pw), min(p_chi[1], pc)]
        p_fit = [min(p_fit[0], qw), min(p_fit[1], qc)]
        if mw < m_best[0]:
            m_best[0], m_best[2] = mw, m
        m_best[1] = min(m_best[1], mc)

    print(f"{d.label} of {data}: {result.bins} bins; times per call, wall / processor")
    print(f"{'':28} {'C++ (modulepeer)':>20} {'Python module':>20} {'Python / C++':>14}")
    for what, c, p in (("chi-square", c_chi, p_chi), ("Newton fit with errors", c_fit, p_fit)):
        unit, scale = ("us", 1e6) if what == "chi-square" else ("ms", 1e3)
        print(f"{what:28} {c[0] * scale:9.2f}/{c[1] * scale:8.2f} {unit} "
              f"{p[0] * scale:9.2f}/{p[1] * scale:8.2f} {unit} "
              f"{p[0] / c[0]:6.3f}/{p[1] / c[1]:6.3f}")
    mw, mc, m = m_best
    errors = np.array(m.errors)
    print(f"\nfit of the same chi-square: pionfit.fit against iminuit MIGRAD + HESSE on "
          f"pionfit.chisquare ({m.nfcn} calls, valid {m.valid})")
    print(f"{'':28} {'pionfit.fit':>20} {'MIGRAD + HESSE':>20} {'iminuit / pionfit':>18}")
    print(f"{'time':28} {p_fit[0] * 1e3:9.2f}/{p_fit[1] * 1e3:8.2f} ms "
          f"{mw * 1e3:9.1f}/{mc * 1e3:8.1f} ms {mw / p_fit[0]:8.1f}/{mc / p_fit[1]:6.1f}")
    print(f"{'minimum':28} {result.chisquare:20.10f} {m.fval:20.10f} "
          f"{(m.fval - result.chisquare) / result.chisquare:18.1e}")
    print(f"{'largest error difference':28} {'':20} {'':20} "
          f"{np.max(np.abs(errors / result.errors - 1.0)) * 100:17.3f}%")


if __name__ == "__main__":
    main()
