#!/usr/bin/python3
"""Side by side: `pionfit fit --global` against iminuit on the same global chi-square,
for each charge, without and with normalisation factors.

The chi-square: one set of the seven model parameters for every beam momentum of the
charge, the sum over each set's bins (LAS and forward) of ((w - s a) / e)^2 with a the
model's mean over the bin's 10 x 10 grid and s the set's normalisation factor (1
without --norm), plus ((s - 1) / sigma)^2 per factor; the parameters bounded to the
physical ranges of --limits physical (as `peerbins --limits physical` prints them from
the library), the factors free. The bins and the sets' parameter files come from `peerbins`, which reads
the data folder with pionfit's own readers.

Both start where pionfit starts: from the parameter file (of the charge's sets) whose
global chi-square is lowest, every factor 1. iminuit runs MIGRAD until it reports a
valid minimum (at most ten calls), then HESSE; pionfit runs as a whole process
(start-up, reading the data, the fit, its errors). Times are wall times, the best of
--repeat runs.

The errors are compared at pionfit's minimum (when iminuit's differs, its MIGRAD +
HESSE is run once more from pionfit's result), three ways: against that HESSE with
the bounds (whose errors pass through MINUIT's transformation of bounded parameters),
against HESSE without bounds at the same point, and against the curvature itself, the
second differences of the chi-square with steps of a thousandth of an error. HESSE's
own steps reach far enough to feel where the chi-square stops being a parabola (the
valley of c1 and the factors), so the last column is the one a local error must meet.

Needs Debian's python3-numpy and python3-iminuit (only for this comparison).
Usage: bench/peers/globalfit_vs_iminuit.py --data DIR [--build DIR] [--repeat N]
"""
import json
import subprocess
import sys
import time

import numpy as np
from iminuit import Minuit

from fit_vs_iminuit import NAMES, Control, peerparser, programs, readsets

CHARGES = (("plus", 0), ("minus", 1))


class Global:
    def __init__(self, sets, norm, control):
        self.sets, self.norm, self.control = sets, norm, control

    def names(self):
        return NAMES + ([f"s{d.gevc}" for d in self.sets] if self.norm else [])

    def chi2(self, x):
        total = 0.0
        for k, d in enumerate(self.sets):
            c = np.array(x[:7], dtype=float)
            if self.norm:
                c[0] *= x[7 + k]
            total += d.chi2(c)
        if self.norm:
            total += sum(((s - 1.0) / self.norm) ** 2 for s in x[7:])
        return total

    def start(self):
        """The parameter file (moved into the bounds) of lowest global chi-square."""
        starts = [self.control.start(d.start) for d in self.sets]
        return self.vector(min(starts, key=lambda c: self.chi2(self.vector(c))))

    def vector(self, c):
        return list(c) + ([1.0] * len(self.sets) if self.norm else [])

    def minuit(self, x0):
        """MIGRAD until valid (at most ten calls), then HESSE."""
        m = self.control.minuit(self.chi2, list(x0), self.names())
        calls = 0
        while calls < 10:
            m.migrad()
            calls += 1
            if m.valid:
                break
        m.hesse()
        return m, calls


def curvatureerrors(g, fit):
    """Errors from the second differences of the chi-square at pionfit's result, steps
    of a thousandth of pionfit's errors (of its error estimate 1e-3 for a held one)."""
    x = np.array(fit["params"], dtype=float)
    h = 1e-3 * np.where(np.array(fit["errors"]) > 0, fit["errors"], 1e-3)
    n = len(x)
    hess = np.zeros((n, n))
    for i in range(n):
        for j in range(i, n):
            def f(a, b):
                y = x.copy()
                y[i] += a
                y[j] += b
                return g.chi2(y)
            hess[i, j] = hess[j, i] = (f(h[i], h[j]) - f(h[i], -h[j]) - f(-h[i], h[j]) +
                                       f(-h[i], -h[j])) / (4 * h[i] * h[j])
    return np.sqrt(np.diag(2.0 * np.linalg.inv(hess)))


def runpionfit(pionfit, args):
    t = time.perf_counter()
    out = subprocess.run([pionfit] + args, capture_output=True, text=True)
    elapsed = time.perf_counter() - t
    if out.returncode != 0:
        sys.exit(f"pionfit {' '.join(args)} failed: {out.stderr}")
    return elapsed, json.loads(out.stdout)


def main():
    ap = peerparser(__doc__)
    ap.add_argument("--data", required=True)
    ap.add_argument("--repeat", type=int, default=5)
    a = ap.parse_args()
    pionfit, peerbins = programs(a.build)
    allsets = readsets(peerbins, a.data)
    control = Control(peerbins, "physical", [])

    print("Wall times in ms (best of the runs); ratio = iminuit over the whole pionfit process")
    print(f"{'fit':18} {'pionfit':>8} {'iminuit':>8} {'ratio':>6} {'chi2 pionfit':>14} "
          f"{'chi2 iminuit':>14} {'rel diff':>9} {'migrad':>6} {'valid':>5} "
          f"{'max error difference: HESSE, HESSE unbounded, curvature':>56}")
    details = []
    for charge, sign in CHARGES:
        for norm in (None, 0.05):
            g = Global([d for d in allsets if d.sign == sign], norm, control)
            args = ["--data", a.data, "fit", "--global", "--charge", charge, "--limits",
                    "physical", "--json"] + (["--norm", str(norm)] if norm else [])
            runs = [runpionfit(pionfit, args) for _ in range(a.repeat)]
            tp, fit = min(runs, key=lambda r: r[0])
            x0 = g.start()
            best = None
            for _ in range(max(1, a.repeat // 2)):
                t = time.perf_counter()
                m, calls = g.minuit(x0)
                elapsed = time.perf_counter() - t
                if best is None or elapsed < best[0]:
                    best = (elapsed, m, calls)
            tm, m, calls = best
            chip, chim = fit["chisquare"], m.fval
            # Errors at pionfit's minimum: from iminuit started there when the minima
            # differ, else from the run above.
            same = abs(chip - chim) <= 1e-6 * chim
            there = m if same else g.minuit(fit["params"])[0]
            errp = np.array(fit["errors"])
            free = errp > 0  # parameters on a bound have no error in pionfit
            unbounded = Minuit(g.chi2, fit["params"], name=g.names())
            unbounded.errordef = Minuit.LEAST_SQUARES
            unbounded.hesse()
            diffs = [np.max(np.abs(errp[free] / np.array(e)[free] - 1.0)) * 100
                     for e in (there.errors, unbounded.errors, curvatureerrors(g, fit))]
            label = f"pi{'+' if sign == 0 else '-'}" + (f" norm {norm}" if norm else "")
            print(f"{label:18} {tp * 1e3:8.1f} {tm * 1e3:8.1f} {tm / tp:6.1f} {chip:14.6f} "
                  f"{chim:14.6f} {(chip - chim) / chim:9.1e} {calls:6d} {str(m.valid):>5} "
                  f"{diffs[0]:17.3f}% {diffs[1]:18.3f}% {diffs[2]:17.4f}%" +
                  ("" if same else "  (another minimum: errors at pionfit's)"))
            details.append((label, g.names(), fit, m, there))
    for label, names, fit, m, there in details:
        print(f"\n{label}: parameter, pionfit value +- error, iminuit value +- error"
              f"{'' if there is m else ' (errors from iminuit at pionfit minimum in brackets)'}")
        for i, n in enumerate(names):
            extra = "" if there is m else f"  [{there.errors[i]:.6g}]"
            print(f"  {n:6} {fit['params'][i]:14.8g} +- {fit['errors'][i]:11.5g}   "
                  f"{m.values[i]:14.8g} +- {m.errors[i]:11.5g}{extra}")


if __name__ == "__main__":
    main()
