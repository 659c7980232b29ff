#!/usr/bin/python3
"""Side by side: pionfit's profile-likelihood intervals, profiles and contours against
iminuit's MINOS, mnprofile and mncontour on the same chi-square, and the rate of
pionfit's toy experiments.

The chi-square is the one of fit_vs_iminuit.py (single data sets) and of
globalfit_vs_iminuit.py (one parameter set per charge, the parameters bounded to
their physical ranges). iminuit starts from pionfit's minimum and runs MIGRAD + HESSE
there first (not timed); then only the call compared is timed: minos() of every
parameter, mnprofile of c2 over pionfit's 21 points, mncontour of a pair at the 1 sigma
level of two parameters (cl 0.6827, delta 2.30) with 48 points. pionfit runs as whole
processes (start-up, reading the data, the fit and then the profiles): `fit --minos`,
`profile --param c2`, `contour --levels 1`. Times are wall and processor times of the
best of --repeat runs; ratio = iminuit's call over the whole pionfit process. On a busy
machine the wall times scatter; the processor times hold.

Agreement: the largest relative difference of any interval side against MINOS's, the
largest difference of the profile's rise against mnprofile's at the same points (in
units of the rise), and the ratio of the contours' areas.

Needs Debian's python3-numpy, python3-scipy and python3-iminuit (only for this comparison).
Usage: bench/peers/profile_vs_iminuit.py --data SAMPLE --published DIR [--build DIR]
       [--repeat N] [--toys N]
"""
import json
import resource
import subprocess
import sys
import time

import numpy as np
from iminuit import Minuit

from fit_vs_iminuit import NAMES, Control, peerparser, programs, readsets
from globalfit_vs_iminuit import Global

CL2 = 0.682689492137086  # one standard error, as the level of a two-parameter contour


def childcpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


CPU = {}  # the processor time of the last best run, by side


def runpionfit(pionfit, args, repeat):
    best = None
    for _ in range(repeat):
        t, c = time.perf_counter(), childcpu()
        out = subprocess.run([pionfit] + args, capture_output=True, text=True)
        elapsed, cpu = time.perf_counter() - t, childcpu() - c
        if out.returncode != 0:
            sys.exit(f"pionfit {' '.join(args)} failed: {out.stderr}")
        if best is None or elapsed < best[0]:
            best = (elapsed, json.loads(out.stdout))
            CPU["pionfit"] = cpu
    return best


def timed(repeat, call):
    best = None
    for _ in range(repeat):
        t, c = time.perf_counter(), time.process_time()
        value = call()
        elapsed, cpu = time.perf_counter() - t, time.process_time() - c
        if best is None or elapsed < best[0]:
            best = (elapsed, value)
            CPU["iminuit"] = cpu
    return best


def row(rows, label, what, tp, tm, agree):
    rows.append((label, what, tp, tm, CPU["pionfit"], CPU["iminuit"], agree))


def minuitat(chi2, x, names, limits):
    m = Minuit(chi2, x, name=names)
    m.errordef = Minuit.LEAST_SQUARES
    if limits:
        m.limits = limits
    for _ in range(10):
        m.migrad()
        if m.valid:
            break
    m.hesse()
    return m


def area(points):
    p = np.array(points)
    x, y = p[:, 0], p[:, 1]
    return 0.5 * abs(np.dot(x, np.roll(y, -1)) - np.dot(y, np.roll(x, -1)))


def compare(label, chi2, names, limits, base, pionfit, repeat, pair, rows):
    """One fit: its intervals, a profile of c2 and a contour of pair."""
    tp, fit = runpionfit(pionfit, base + ["--minos", "--json"], repeat)
    m = minuitat(chi2, fit["params"], names, limits)
    tm, _ = timed(repeat, lambda: (m.minos(), m.merrors))
    worst, where = 0.0, ""
    for i, n in enumerate(names):
        lo, up = fit["minos"][i]
        if lo is None or up is None or n not in m.merrors:
            continue
        me = m.merrors[n]
        for side, a, b in (("-", lo, me.lower), ("+", up, me.upper)):
            d = abs(a / b - 1.0) * 100 if b != 0 else float("inf")
            if d > worst:
                worst, where = d, f"{n}{side}"
    row(rows, label, "MINOS, every parameter", tp, tm, f"{worst:.3f} % ({where})")

    pargs = [("profile" if a == "fit" else a) for a in base] + ["--param", "c2", "--json"]
    pargs = [a for a in pargs if a not in ("--method", "newton")]
    tp, prof = runpionfit(pionfit, pargs, repeat)
    values = [p["value"] for p in prof["points"]]
    m = minuitat(chi2, fit["params"], names, limits)
    tm, (xs, ys, ok) = timed(repeat, lambda: m.mnprofile("c2", size=len(values),
                                                         bound=(values[0], values[-1]),
                                                         subtract_min=False))
    rise = np.array([p["rise"] for p in prof["points"]])
    theirs = np.array(ys) - prof["chisquare"]
    diff = np.max(np.abs(rise - theirs))
    row(rows, label, "mnprofile c2, 21 points", tp, tm,
        f"{diff:.2e} in the rise (max rise {rise.max():.1f})")

    cargs = [("contour" if a == "fit" else a) for a in base]
    cargs = [a for a in cargs if a not in ("--method", "newton")]
    cargs += ["--params", ",".join(pair), "--levels", "1", "--json"]
    tp, cont = runpionfit(pionfit, cargs, repeat)
    m = minuitat(chi2, fit["params"], names, limits)
    tm, pts = timed(repeat, lambda: m.mncontour(pair[0], pair[1], cl=CL2, size=48))
    ours = cont["contours"][0]["points"]
    row(rows, label, f"mncontour {pair[0]},{pair[1]}, 48 points", tp, tm,
        f"area ratio {area(ours) / area(pts):.5f} ({len(ours)} points)")


def main():
    ap = peerparser(__doc__)
    ap.add_argument("--data", required=True, help="the sample data folder")
    ap.add_argument("--published", required=True, help="the published data folder")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--toys", type=int, default=1000)
    a = ap.parse_args()
    pionfit, peerbins = programs(a.build)

    rows = []
    for d in readsets(peerbins, a.data):
        base = ["--data", a.data, "fit", "--momentum", str(d.gevc), "--charge",
                "plus" if d.sign == 0 else "minus", "--method", "newton"]
        compare(d.label() + " sample", d.chi2, NAMES, None, base, pionfit, a.repeat,
                ("c2", "c3"), rows)
    published = readsets(peerbins, a.published)
    physical = Control(peerbins, "physical", [])
    for charge, sign in (("plus", 0), ("minus", 1)):
        g = Global([d for d in published if d.sign == sign], None, physical)
        base = ["--data", a.published, "fit", "--global", "--charge", charge, "--limits",
                "physical"]
        compare(f"pi{'+' if sign == 0 else '-'} global published", g.chi2, g.names(),
                physical.limits,
                base, pionfit, a.repeat, ("c1", "c4"), rows)

    print("Times in ms of the best run: wall, and processor (all threads); ratio = the iminuit "
          "call over the whole pionfit process")
    print(f"{'fit':28} {'compared':30} {'pionfit':>8} {'iminuit':>9} {'ratio':>7} "
          f"{'cpu pf':>7} {'cpu im':>8} {'ratio':>6}  agreement")
    for label, what, tp, tm, cp, cm, agree in rows:
        print(f"{label:28} {what:30} {tp * 1e3:8.1f} {tm * 1e3:9.1f} {tm / tp:7.1f} "
              f"{cp * 1e3:7.1f} {cm * 1e3:8.1f} {cm / max(cp, 1e-4):6.1f}  {agree}")

    # Toys of the global fit of the published pi+ data on two threads.
    args = ["--data", a.published, "toys", "--global", "--charge", "plus", "--limits",
            "physical", "--n", str(a.toys), "--threads", "2", "--json", "--quiet"]
    t, toys = runpionfit(pionfit, args, 1)
    print(f"\n{a.toys} toys of the pi+ global fit of the published data on 2 threads: "
          f"{t:.2f} s as a whole process, {toys['seconds']:.2f} s of toys, "
          f"{toys['done'] / toys['seconds']:.1f} toys/s, "
          f"{2 * toys['seconds'] / toys['done'] * 1e3:.1f} ms of a core per toy; "
          f"{toys['failed']} refits did not converge")


if __name__ == "__main__":
    main()
