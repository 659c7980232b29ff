#!/usr/bin/python3
"""The lowest minima a general minimiser finds from many starts: iminuit's MIGRAD on the
chi-square of fit_vs_iminuit.py (single data sets) and of globalfit_vs_iminuit.py (one
parameter set per charge, without and with normalisation factors), every model
parameter in the bounds of --limits physical (`peerbins --limits physical`, the
library's own numbers).

Each problem is started from --starts points: the first where pionfit starts (the
parameter file moved into the bounds; for a global fit the charge's file of lowest
global chi-square), the others drawn uniformly over the bounded box with a fixed seed
(numpy's default generator), every factor of a global fit uniformly within 3 of its
errors of 1. From each start MIGRAD runs until it reports a valid minimum (at most three
calls), then once more at a thousandth of its default tolerance: near a bound MINUIT's
transformation of the parameter leaves the first end short of the minimum by more than
the ends are told apart by. A start "reached" the lowest minimum when its
chi-square ends within --within of it; "minima" counts the distinct chi-squares the
starts ended at, told apart by --within.

Prints a table (problem, lowest chi-square, starts that reached it, distinct minima, and
what `pionfit fit --method newton --limits physical` gives today beside it) and writes
the reference as JSON (--out, by default bench/peers/lowest_minima.json beside this
script), with how it was made.

Needs Debian's python3-numpy and python3-iminuit (only for this comparison).
Usage: bench/peers/lowest_minima.py [--build DIR] [--data DIR] [--starts N] [--seed S]
       [--jobs J] [--within D] [--out FILE]
"""
import json
import multiprocessing
import os
import subprocess
import sys
import time

import iminuit
import numpy as np

from fit_vs_iminuit import HERE, NAMES, Control, peerparser, programs, readsets
from globalfit_vs_iminuit import Global

FACTOR_SPREAD = 3.0  # factors start within this many of their errors of 1
PROBLEMS = []  # set before the workers start; they inherit it


class Single:
    """One data set as a problem of the search."""

    def __init__(self, ds, control):
        self.ds, self.control = ds, control
        self.sets = [ds]
        self.norm = None

    def chi2(self, x):
        return self.ds.chi2(x)

    def names(self):
        return NAMES

    def start(self):
        return list(self.control.start(self.ds.start))


class Multi(Global):
    """A global fit of one charge as a problem of the search."""


def label(problem):
    if isinstance(problem, Single):
        return problem.ds.label()
    sign = problem.sets[0].sign
    return f"global pi{'+' if sign == 0 else '-'}" + (f" norm {problem.norm:g}"
                                                      if problem.norm else "")


def starts(problem, n, rng):
    """The usual start, then n - 1 uniform over the box (factors near 1)."""
    low = np.array([l for l, _ in problem.control.limits])
    high = np.array([u for _, u in problem.control.limits])
    out = [list(problem.start())]
    nfactors = len(problem.names()) - 7
    for _ in range(n - 1):
        x = list(low + rng.random(7) * (high - low))
        if nfactors:
            x += list(1.0 + problem.norm * FACTOR_SPREAD * (2.0 * rng.random(nfactors) - 1.0))
        out.append(x)
    return out


def descend(task):
    """MIGRAD from one start: (chi-square, valid, parameters, calls of the chi-square)."""
    k, x0 = task
    problem = PROBLEMS[k]
    m = problem.control.minuit(problem.chi2, x0, problem.names())
    for _ in range(3):
        m.migrad()
        if m.valid:
            break
    m.tol = 1e-4
    m.migrad()
    return float(m.fval), bool(m.valid), [float(v) for v in m.values], int(m.nfcn)


def distinct(values, within):
    """How many of the values differ from every smaller one by more than within."""
    count, last = 0, None
    for v in sorted(values):
        if last is None or v - last > within:
            count += 1
            last = v
    return count


def pionfitchi2(pionfit, data, problem):
    """What pionfit's own fit gives on the problem now: (chi-square, status)."""
    d = problem.sets[0]
    args = ["--data", data, "fit", "--limits", "physical", "--json", "--charge",
            "plus" if d.sign == 0 else "minus"]
    if isinstance(problem, Single):
        args += ["--method", "newton", "--momentum", str(d.gevc)]
    else:
        args += ["--global"] + (["--norm", str(problem.norm)] if problem.norm else [])
    out = subprocess.run([pionfit] + args, capture_output=True, text=True)
    if out.returncode != 0:
        return None, out.stderr.strip().splitlines()[-1] if out.stderr.strip() else "failed"
    fit = json.loads(out.stdout)
    return fit["chisquare"], fit.get("status", "")


def main():
    ap = peerparser(__doc__)
    ap.add_argument("--data", default=None, help="the published data folder")
    ap.add_argument("--starts", type=int, default=300)
    ap.add_argument("--seed", type=int, default=28)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--within", type=float, default=0.01)
    ap.add_argument("--out", default=os.path.join(HERE, "lowest_minima.json"))
    a = ap.parse_args()
    if a.starts < 1 or a.jobs < 1 or not a.within > 0:
        sys.exit("--starts and --jobs must be at least 1, --within above 0")
    data = a.data or os.path.join(a.build, "published-ta")
    pionfit, peerbins = programs(a.build)
    control = Control(peerbins, "physical", [])
    sets = readsets(peerbins, data)
    PROBLEMS.extend(Single(d, control) for d in sets)
    for sign in (0, 1):
        for norm in (None, 0.05):
            PROBLEMS.append(Multi([d for d in sets if d.sign == sign], norm, control))

    rng = np.random.default_rng(a.seed)
    tasks = [(k, x) for k, p in enumerate(PROBLEMS) for x in starts(p, a.starts, rng)]
    t0 = time.perf_counter()
    with multiprocessing.get_context("fork").Pool(a.jobs) as pool:
        ends = pool.map(descend, tasks, chunksize=4)
        byproblem = [[] for _ in PROBLEMS]
        for (k, _), end in zip(tasks, ends):
            byproblem[k].append(end)
    seconds = time.perf_counter() - t0

    rows = []
    print(f"{'problem':24} {'bins':>5} {'lowest chi2':>12} {'reached':>9} {'minima':>6} "
          f"{'valid':>5} {'pionfit now':>12} {'above':>9}  status")
    for k, problem in enumerate(PROBLEMS):
        ends = byproblem[k]
        best = min(ends)
        lowest = best[0]
        reached = sum(1 for e in ends if e[0] <= lowest + a.within)
        ours, status = pionfitchi2(pionfit, data, problem)
        entry = {"problem": label(problem), "charge": "plus" if problem.sets[0].sign == 0
                 else "minus", "bins": sum(len(d.w) for d in problem.sets),
                 "chisquare": lowest, "reached": reached, "starts": len(ends),
                 "minima": distinct([e[0] for e in ends], a.within), "valid": best[1],
                 "names": problem.names(), "params": best[2]}
        if isinstance(problem, Single):
            entry["momentum"] = problem.ds.gevc
        else:
            entry["global"] = True
            entry["momenta"] = [d.gevc for d in problem.sets]
            entry["norm"] = problem.norm
        rows.append(entry)
        above = f"{ours - lowest:9.3f}" if ours is not None else f"{'-':>9}"
        print(f"{entry['problem']:24} {entry['bins']:5d} {lowest:12.4f} "
              f"{reached:4d}/{len(ends):<4d} {entry['minima']:6d} {str(best[1]):>5} "
              f"{ours if ours is not None else float('nan'):12.4f} {above}  {status}")
    print(f"{len(tasks)} descents on {a.jobs} processes in {seconds:.0f} s")

    made = {
        "how": "iminuit MIGRAD (until valid, at most 3 calls) from each start, then once more "
               "at tol 0.0001; chi-square of fit_vs_iminuit.py and "
               "globalfit_vs_iminuit.py on the bins peerbins reads",
        "command": "bench/peers/lowest_minima.py " + " ".join(
            f"--{k} {v}" for k, v in (("starts", a.starts), ("seed", a.seed),
                                      ("within", a.within))),
        "data": os.path.relpath(data, os.path.dirname(os.path.dirname(HERE))) +
                ", the folder the build imports from data/published-ta",
        "limits": {n: list(l) for n, l in zip(NAMES, control.limits)},
        "starts": f"the first where pionfit starts, the others uniform over the bounds "
                  f"(numpy default_rng({a.seed})), factors uniform in 1 +- "
                  f"{FACTOR_SPREAD:g} x their error",
        "reached": f"starts that ended within {a.within:g} of the lowest chi-square",
        "minima": f"distinct chi-squares the starts ended at, told apart by {a.within:g}",
        "iminuit": iminuit.__version__, "numpy": np.__version__,
    }
    with open(a.out, "w") as f:
        json.dump({"made": made, "minima": rows}, f, indent=1)
        f.write("\n")
    print(f"written: {a.out}")


if __name__ == "__main__":
    main()
