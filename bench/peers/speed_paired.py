#!/usr/bin/python3
"""pionfit against iminuit in alternating pairs, for the three speed targets, in one run:

  single  a whole `pionfit fit --method newton` process of one data set against one
          MIGRAD + HESSE of the same set inside this process (target: pionfit at least
          5 times faster);
  global  a whole `pionfit fit --global` process against iminuit's MIGRAD, repeated until
          it reports a valid minimum (at most ten calls), + HESSE of the same global
          problem (target: at least 10 times);
  minos   a whole `pionfit fit --minos` process (start-up, data, fit and every interval)
          against iminuit's minos() of every parameter alone, started at pionfit's
          minimum with MIGRAD + HESSE run there first, not timed (target: at least 10
          times).

The chi-squares, bins and starts are those of fit_vs_iminuit.py and
globalfit_vs_iminuit.py; the single-set and MINOS fits on the sample folder as pionfit
fits it by default (no bounds), every fit of the published folder and every global fit
with --limits physical (iminuit in the same bounds, which `peerbins --limits physical`
prints from the library). Global fits: each charge, and on the published folder also
with --norm 0.05.

Each pair runs both sides once, back to back, the order swapped from pair to pair so
that a change of the machine's load falls on both; the ratio of a pair is iminuit's time
over pionfit's. Printed per problem: the median times, the median ratio and its min-max
over the pairs (wall clock; processor time of all threads beside it), and both
chi-squares; then per target the least median ratio over its problems and the least
ratio of any pair. pionfit runs as shipped: `--starts N` is passed on when this pionfit
has the option (`pionfit fit --help`) and --starts is given, else its own default.

Needs Debian's python3-numpy and python3-iminuit (only for this comparison).
Usage: bench/peers/speed_paired.py [--build DIR] [--sample DIR] [--published DIR]
       [--pairs N] [--starts N] [--only single|global|minos]...
"""
import os
import statistics
import subprocess
import sys
import time

from fit_vs_iminuit import NAMES, Control, peerparser, programs, readsets, runpionfit
from globalfit_vs_iminuit import Global
from profile_vs_iminuit import minuitat

TARGETS = {"single": 5.0, "global": 10.0, "minos": 10.0}
KINDS = ("single", "global", "minos")


def timed(call):
    """Wall and processor seconds of call() in this process, and its value."""
    t, c = time.perf_counter(), time.process_time()
    value = call()
    return time.perf_counter() - t, time.process_time() - c, value


class Problem:
    """One pair's two sides: pionfit's arguments, and iminuit's timed call from a
    fresh Minuit (made by setup, untimed), which returns the chi-square reached."""

    def __init__(self, kind, label, args, setup, call):
        self.kind, self.label, self.args, self.setup, self.call = kind, label, args, setup, call
        self.pairs = []  # (pionfit wall, cpu, iminuit wall, cpu)
        self.chi2 = (None, None)

    def run(self, pionfit, order):
        def theirs(fit):
            m = self.setup(fit)
            return timed(lambda: self.call(m))

        if order == 0:
            tp, cp, fit = runpionfit(pionfit, self.args)
            tm, cm, value = theirs(fit)
        else:
            # iminuit first: MINOS's start, pionfit's minimum, is the previous fit's.
            tm, cm, value = theirs(self.lastfit)
            tp, cp, fit = runpionfit(pionfit, self.args)
        self.lastfit = fit
        self.pairs.append((tp, cp, tm, cm))
        self.chi2 = (fit["chisquare"], value)


def singlefit(ds, control):
    def call(m):
        m.migrad()
        m.hesse()
        return m.fval

    return (lambda fit: control.minuit(ds.chi2, ds.start)), call


def globalfit(g):
    def call(m):
        for _ in range(10):
            m.migrad()
            if m.valid:
                break
        m.hesse()
        return m.fval

    return (lambda fit: g.control.minuit(g.chi2, g.start(), g.names())), call


def minosat(chi2, names, limits):
    def setup(fit):
        return minuitat(chi2, fit["params"], names, limits)

    def call(m):
        m.minos()
        return m.fval

    return setup, call


def problems(peerbins, sample, published, extra, kinds):
    """Every pair's problem, in the order they are printed."""
    out = []
    free = Control(peerbins, None, [])
    physical = Control(peerbins, "physical", [])
    for folder, name, control in ((sample, "sample", free), (published, "published", physical)):
        sets = readsets(peerbins, folder)
        for d in sets:
            charge = "plus" if d.sign == 0 else "minus"
            base = ["--data", folder, "fit", "--method", "newton", "--momentum", str(d.gevc),
                    "--charge", charge, "--json"] + control.args + extra
            label = f"{d.label()} {name}"
            if "single" in kinds:
                setup, call = singlefit(d, control)
                out.append(Problem("single", label, base, setup, call))
            if "minos" in kinds:
                setup, call = minosat(d.chi2, NAMES, control.limits)
                out.append(Problem("minos", label, base + ["--minos"], setup, call))
        for charge, sign in (("plus", 0), ("minus", 1)):
            for norm in (None, 0.05) if folder == published else (None,):
                g = Global([d for d in sets if d.sign == sign], norm, physical)
                base = ["--data", folder, "fit", "--global", "--charge", charge, "--json"] + \
                    physical.args + (["--norm", str(norm)] if norm else []) + extra
                label = f"pi{'+' if sign == 0 else '-'} global {name}" + (
                    f" norm {norm}" if norm else "")
                if "global" in kinds:
                    setup, call = globalfit(g)
                    out.append(Problem("global", label, base, setup, call))
                if "minos" in kinds and norm is None:
                    setup, call = minosat(g.chi2, g.names(), physical.limits)
                    out.append(Problem("minos", label, base + ["--minos"], setup, call))
    return out


def hasstarts(pionfit):
    out = subprocess.run([pionfit, "fit", "--help"], capture_output=True, text=True)
    return "--starts" in out.stdout


def main():
    ap = peerparser(__doc__)
    ap.add_argument("--sample", default=None)
    ap.add_argument("--published", default=None)
    ap.add_argument("--pairs", type=int, default=9)
    ap.add_argument("--starts", type=int, default=None)
    ap.add_argument("--only", action="append", choices=KINDS, default=[])
    a = ap.parse_args()
    if a.pairs < 1:
        sys.exit("--pairs must be at least 1")
    if a.pairs < 7:
        print(f"note: {a.pairs} pairs are too few for a spread that means much (7 or more)")
    sample = a.sample or os.path.join(a.build, "testdata", "sample")
    published = a.published or os.path.join(a.build, "published-ta")
    pionfit, peerbins = programs(a.build)
    kinds = a.only or list(KINDS)

    extra = []
    if hasstarts(pionfit):
        if a.starts is not None:
            extra = ["--starts", str(a.starts)]
        starts = f"--starts {a.starts}" if a.starts is not None else "its default --starts"
    else:
        if a.starts is not None:
            print(f"note: this pionfit has no --starts; --starts {a.starts} is not passed on")
        starts = "one start (this pionfit has no --starts)"
    print(f"pionfit {pionfit}: {starts}; {a.pairs} pairs per problem, the order swapped "
          "from pair to pair")

    todo = problems(peerbins, sample, published, extra, kinds)
    # MINOS on iminuit's side starts from pionfit's minimum: one untimed fit first.
    for p in todo:
        p.lastfit = runpionfit(pionfit, p.args)[2]
    for i in range(a.pairs):
        for p in todo:
            p.run(pionfit, i % 2)

    med = statistics.median
    print("\nTimes in ms, medians over the pairs: wall (processor, all threads); ratio = "
          "iminuit over pionfit, median [min-max] over the pairs")
    for kind in kinds:
        rows = [p for p in todo if p.kind == kind]
        what = {"single": "whole pionfit fit --method newton against MIGRAD + HESSE",
                "global": "whole pionfit fit --global against repeated MIGRAD + HESSE",
                "minos": "whole pionfit fit --minos against MINOS of every parameter"}[kind]
        print(f"\n{kind}: {what} (target at least {TARGETS[kind]:g}x)")
        print(f"{'problem':34} {'pionfit':>15} {'iminuit':>17} {'wall ratio':>20} "
              f"{'cpu ratio':>9} {'chi2 pionfit':>13} {'chi2 iminuit':>13}")
        medians, least = [], float("inf")
        for p in rows:
            walls = [tm / tp for tp, _, tm, _ in p.pairs]
            cpus = [cm / max(cp, 1e-6) for _, cp, _, cm in p.pairs]
            medians.append(med(walls))
            least = min(least, min(walls))
            tp, cp = med(x[0] for x in p.pairs), med(x[1] for x in p.pairs)
            tm, cm = med(x[2] for x in p.pairs), med(x[3] for x in p.pairs)
            chip, chim = p.chi2
            print(f"{p.label:34} {tp * 1e3:6.1f} ({cp * 1e3:6.1f}) {tm * 1e3:7.1f} "
                  f"({cm * 1e3:7.1f}) {med(walls):6.1f} [{min(walls):5.1f}-{max(walls):5.1f}] "
                  f"{med(cpus):9.1f} {chip:13.4f} {chim:13.4f}")
        if rows:
            worst = min(medians)
            print(f"{kind}: least median ratio {worst:.1f}, least ratio of any pair {least:.1f}: "
                  f"target {TARGETS[kind]:g}x {'met' if worst >= TARGETS[kind] else 'NOT met'} "
                  "by the medians")


if __name__ == "__main__":
    main()
