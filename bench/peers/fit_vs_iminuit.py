#!/usr/bin/python3
"""Side by side: `pionfit fit --method newton` against iminuit's MIGRAD + HESSE on the
same chi-square of the same bins, for every data set with a parameter file.

Both sides start from the data set's parameter file and minimise the sum over all of
the set's bins (LAS and forward) of ((w - a) / e)^2, where a is the model's mean over
the bin's 10 x 10 grid of cell midpoints. The bins come from `peerbins`, which reads the
data folder with pionfit's own readers.

Times, as wall time (best of several runs) and processor time (least of the runs, all
threads), each against MIGRAD + HESSE alone with the data already in memory:
  in-process  pionfit's Newton fit timed alike inside `peerbins --fit`: the data in
              memory, from the parameter file's values to the minimum with errors
              (problem set-up, fit, second-derivative errors);
  process     a whole `pionfit fit --method newton` process: start-up and its shared
              libraries, reading every data file, the fit, its errors and the yield.
The ratios are MIGRAD + HESSE's time over pionfit's. The minima and errors compared are
the whole process's; the in-process fit must reach the same values (it is checked).
Last, all sets in one `pionfit fit --all` process against the sum of the MIGRAD + HESSE
runs, and whether the whole process meets its target: at least 5 times faster than one
MIGRAD + HESSE on every set (pionfit loads no drawing library for a fit, so its start-up
is a few milliseconds). On a busy machine the wall times scatter; the processor times
hold.

With --limits physical and --fix cN=VALUE (repeatable) both sides fit in the same
bounds and hold the same values: pionfit is given the options, iminuit the bounds
`peerbins --limits physical` prints from the library (no second copy of them), and
both start from the parameter file moved into the bounds as pionfit moves it.

Needs Debian's python3-numpy and python3-iminuit (only for this comparison).
Usage: bench/peers/fit_vs_iminuit.py [--build DIR] [--data DIR] [--repeat N]
       [--limits physical] [--fix cN=VALUE]...
"""
import argparse
import json
import os
import resource
import subprocess
import sys
import time

import numpy as np
from iminuit import Minuit

NAMES = ["c1", "c2", "c3", "c4", "c6", "c7", "c8"]
TARGET = 5.0  # whole pionfit process against one MIGRAD + HESSE
HERE = os.path.dirname(os.path.abspath(__file__))


def peerparser(doc):
    """The arguments of every peer begun: --build, the build folder (./build of the tree),
    described by the first line of the peer's doc."""
    ap = argparse.ArgumentParser(description=doc.splitlines()[0])
    ap.add_argument("--build", default=os.path.join(os.path.dirname(os.path.dirname(HERE)),
                                                    "build"))
    return ap


def programs(build):
    """pionfit and peerbins of the build folder."""
    return (os.path.join(build, "pionfit", "pionfit"),
            os.path.join(build, "bench", "peers", "peerbins"))


def fractions():
    # The grid fractions formed as pionfit forms them: start at 0.05, add 0.1.
    out, u = [], 0.05
    while u < 1.0 and len(out) < 10:
        out.append(u)
        u += 0.1
    return np.array(out)


class DataSet:
    def __init__(self, gevc, sign, start, bins):
        self.gevc, self.sign, self.start = gevc, sign, np.array(start)
        b = np.array(bins)
        f = fractions()
        self.P = float(gevc)
        self.p = b[:, 0:1] + f[None, :] * (b[:, 1:2] - b[:, 0:1])      # (bins, 10)
        self.th = b[:, 2:3] + f[None, :] * (b[:, 3:4] - b[:, 2:3])     # (bins, 10)
        self.cosm1 = np.cos(self.th) - 1.0
        self.live = self.p < self.P
        self.w, self.e = b[:, 4], b[:, 5]

    def chi2(self, c):
        c1, c2, c3, c4, c6, c7, c8 = c
        P, p, th = self.P, self.p, self.th
        with np.errstate(all="ignore"):
            front = c1 * p ** c2 * (1.0 - p / P)
            expterm = -c3 * p ** c4 * P ** -c4
            shift = P * c7 * np.exp(c8 * self.cosm1)
            f = front[:, :, None] * np.exp(expterm[:, :, None] - (th * c6)[:, None, :] *
                                           (p[:, :, None] - shift[:, None, :]))
            f = np.where(self.live[:, :, None], f, 0.0)
            a = 0.01 * f.sum(axis=(1, 2))
            r = (self.w - a) / self.e
        return float(np.dot(r, r))

    def label(self):
        return f"{self.gevc} GeV/c pi{'+' if self.sign == 0 else '-'}"


def readsets(peerbins, data):
    out = subprocess.run([peerbins, data], check=True, capture_output=True, text=True).stdout
    sets, current = [], None
    for line in out.splitlines():
        f = line.split()
        if f[0] == "set":
            current = [int(f[1]), int(f[2]), [float(x) for x in f[3:10]], []]
            sets.append(current)
        else:
            current[3].append([float(x) for x in f[1:7]])
    return [DataSet(*s) for s in sets]


def physicallimits(peerbins):
    """The (lower, upper) bounds of --limits physical, as the library has them."""
    out = subprocess.run([peerbins, "--limits", "physical"], check=True, capture_output=True,
                         text=True).stdout
    limits = {f[1]: (float(f[2]), float(f[3])) for f in (l.split() for l in out.splitlines())}
    if sorted(limits) != sorted(NAMES):
        sys.exit(f"peerbins --limits physical named {sorted(limits)}, not {NAMES}")
    return [limits[n] for n in NAMES]


def parsefix(texts):
    """--fix cN=VALUE (c_N alike) as {index: value}."""
    fixed = {}
    for t in texts:
        name, _, value = t.partition("=")
        key = name.replace("_", "")
        if key not in NAMES or key in (NAMES[i] for i in fixed):
            sys.exit(f"--fix {t}: expected one of {', '.join(NAMES)}, each once, then =VALUE")
        try:
            fixed[NAMES.index(key)] = float(value)
        except ValueError:
            sys.exit(f"--fix {t}: {value!r} is not a number")
    return fixed


class Control:
    """What both sides bound and hold: limits (None or one (lower, upper) per
    parameter) and fixed ({index: value}); the pionfit options that ask for them."""

    def __init__(self, peerbins, limits, fix):
        self.limits = physicallimits(peerbins) if limits == "physical" else None
        self.fixed = parsefix(fix)
        self.args = (["--limits", limits] if limits else []) + sum((["--fix", t] for t in fix),
                                                                 [])

    def start(self, c):
        """c moved into the bounds and the fixed values written in, as pionfit does."""
        x = np.array(c, dtype=float)
        if self.limits:
            x = np.clip(x, [l for l, _ in self.limits], [u for _, u in self.limits])
        for i, v in self.fixed.items():
            x[i] = v
        return x

    def minuit(self, chi2, x0, names=NAMES):
        """A Minuit of chi2 from x0, bounded and held as asked (names beyond the model's
        seven, the factors of a global fit, stay free)."""
        m = Minuit(chi2, self.start(x0[:7]).tolist() + list(x0[7:]), name=names)
        m.errordef = Minuit.LEAST_SQUARES
        if self.limits:
            m.limits = self.limits + [(None, None)] * (len(names) - 7)
        for i in self.fixed:
            m.fixed[i] = True
        return m


def runminuit(ds, control):
    """Wall and processor seconds of MIGRAD + HESSE, and the Minuit object."""
    m = control.minuit(ds.chi2, ds.start)
    t, c = time.perf_counter(), time.process_time()
    m.migrad()
    m.hesse()
    return time.perf_counter() - t, time.process_time() - c, m


def inprocess(peerbins, data, repeat, control):
    """(gevc, sign) -> (wall, processor seconds, chi-square, parameters, errors) of
    pionfit's fit timed inside peerbins."""
    out = subprocess.run([peerbins, "--fit", str(repeat)] + control.args + [data], check=True,
                         capture_output=True, text=True).stdout
    fits = {}
    for line in out.splitlines():
        f = line.split()
        v = [float(x) for x in f[7:]]
        if not f[5].startswith("converged"):
            sys.exit(f"peerbins: the fit of {f[1]} GeV/c sign {f[2]} ended: {f[5]}")
        fits[(int(f[1]), int(f[2]))] = (float(f[3]), float(f[4]), v[0], v[1:8], v[8:15])
    return fits


def childcpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def runpionfit(pionfit, args):
    """Wall and processor seconds of a whole pionfit process, and its JSON."""
    t, c = time.perf_counter(), childcpu()
    out = subprocess.run([pionfit] + args, capture_output=True, text=True)
    elapsed, cpu = time.perf_counter() - t, childcpu() - c
    if out.returncode != 0:
        sys.exit(f"pionfit failed: {out.stderr}")
    return elapsed, cpu, json.loads(out.stdout)


def best(runs):
    """The run with the least wall time, with the least processor time of all runs."""
    runs = list(runs)
    fastest = min(runs, key=lambda r: r[0])
    return (fastest[0], min(r[1] for r in runs)) + tuple(fastest[2:])


def main():
    ap = peerparser(__doc__)
    ap.add_argument("--data", default=None)
    ap.add_argument("--repeat", type=int, default=10)
    ap.add_argument("--limits", choices=["physical"])
    ap.add_argument("--fix", action="append", default=[], metavar="cN=VALUE")
    a = ap.parse_args()
    data = a.data or os.path.join(a.build, "testdata", "sample")
    pionfit, peerbins = programs(a.build)
    control = Control(peerbins, a.limits, a.fix)

    print("Times in ms: wall (best of the runs) / processor (least); ratio = MIGRAD + HESSE "
          "over pionfit's Newton fit, timed in process (data in memory) and as a whole process")
    print(f"{'data set':13} {'in-process':>11} {'process':>11} {'MIGRAD+HESSE':>12} "
          f"{'ratio in':>9} {'ratio proc':>10} {'chi2 newton':>14} {'chi2 MIGRAD':>14} "
          f"{'rel diff':>9} {'max err diff':>12} {'nfcn':>5} {'valid':>5}")
    inside = inprocess(peerbins, data, a.repeat, control)
    ratios = {"in": ([], []), "proc": ([], [])}
    totals = [0.0, 0.0]
    for ds in readsets(peerbins, data):
        args = ["--data", data, "fit", "--method", "newton", "--json", "--momentum",
                str(ds.gevc), "--charge", "plus" if ds.sign == 0 else "minus"] + control.args
        ti, ci, chii, parami, erri = inside[(ds.gevc, ds.sign)]
        tn, cn, fit = best(runpionfit(pionfit, args) for _ in range(a.repeat))
        tm, cm, m = best(runminuit(ds, control) for _ in range(max(1, a.repeat // 2)))
        totals[0] += tm
        totals[1] += cm
        # A held parameter: no error (null) in the JSON, 0 from the solver.
        errs = [0.0 if e is None else e for e in fit["errors"]]
        if (chii != fit["chisquare"] or parami != fit["params"] or
                not np.array_equal(erri, errs, equal_nan=True)):
            print(f"warning: {ds.label()}: the in-process fit differs from pionfit's",
                  file=sys.stderr)
        chin, chim = fit["chisquare"], m.fval
        # Parameters held (fixed: 0, on a bound: null) have no error in pionfit.
        errn = np.array([np.nan if e is None else e for e in fit["errors"]])
        errm = np.array(m.errors)
        free = np.isfinite(errn) & (errn > 0) & (errm > 0)
        errdiff = np.max(np.abs(errn[free] / errm[free] - 1.0)) if free.any() else np.nan
        for key, wall, cpu in (("in", ti, ci), ("proc", tn, cn)):
            ratios[key][0].append(tm / wall)
            ratios[key][1].append(cm / cpu)
        print(f"{ds.label():13} {ti * 1e3:5.2f}/{ci * 1e3:5.2f} {tn * 1e3:5.1f}/{cn * 1e3:5.1f} "
              f"{tm * 1e3:6.1f}/{cm * 1e3:5.1f} {tm / ti:4.0f}/{cm / ci:4.0f} "
              f"{tm / tn:5.1f}/{cm / cn:4.1f} {chin:14.8f} {chim:14.8f} "
              f"{(chin - chim) / chim:9.1e} {errdiff * 100:11.3f}% {m.nfcn:5d} {str(m.valid):>5}")
    ta, ca, _ = best(runpionfit(pionfit, ["--data", data, "fit", "--all", "--method", "newton",
                                          "--json"] + control.args) for _ in range(a.repeat))
    geo = lambda r: np.exp(np.mean(np.log(r)))
    for key, what in (("in", "in process"), ("proc", "whole process")):
        walls, cpus = ratios[key]
        print(f"ratio MIGRAD+HESSE / newton {what}: wall min {min(walls):.1f} geometric mean "
              f"{geo(walls):.1f}; processor min {min(cpus):.1f} geometric mean {geo(cpus):.1f}")
    print(f"all sets in one pionfit process (fit --all): {ta * 1e3:.1f}/{ca * 1e3:.1f} ms against "
          f"{totals[0] * 1e3:.1f}/{totals[1] * 1e3:.1f} ms: ratio {totals[0] / ta:.1f}/"
          f"{totals[1] / ca:.1f}")
    walls, cpus = ratios["proc"]
    for what, values in (("wall", walls), ("processor", cpus)):
        print(f"target, whole process at least {TARGET:g}x faster than MIGRAD+HESSE on every set "
              f"({what} time): {'met' if min(values) >= TARGET else 'NOT met'} (least ratio "
              f"{min(values):.1f})")

if __name__ == "__main__":
    main()
