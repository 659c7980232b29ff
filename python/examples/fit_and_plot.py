#!/usr/bin/python3
"""Fit the Sanford-Wang model to the tantalum data of one beam momentum and charge and
draw the forward cross-sections with the fit.

    fit_and_plot.py [DATA] [--momentum 8] [--charge minus] [--output fit.png]

DATA is a data folder; without it, the published tantalum tables shipped with
pionview as `pionfit import` wrote them (pionfit.published_folder(): published-ta in
the build tree, share/pionview/published-ta when installed). The fit starts from the
data set's parameter file; the plot needs matplotlib and is left out, with a note,
without it. Run from the build tree with PYTHONPATH=build/python.
"""
import argparse
import sys

import numpy as np

import pionfit


def fit(folder, momentum, charge):
    dataset = folder.dataset(momentum=momentum, charge=charge)
    result = pionfit.fit(dataset)
    print(result)
    start = pionfit.chisquare(dataset)
    print(f"chi-square from the parameter file {start.value:.6g}, after the fit "
          f"{result.chisquare:.6g} ({result.bins} bins)")
    return dataset, result


def plot(dataset, result, output):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("matplotlib is not installed: no plot")
        return
    bins = dataset.bins
    forward = bins[bins["region"] == "forward"]
    averages = pionfit.bin_average(forward, dataset.momentum, result.params)
    ranges = sorted(set(zip(forward["thmin"], forward["thmax"])))
    fig, axes = plt.subplots(len(ranges), 1, figsize=(6, 1.6 * len(ranges)), sharex=True,
                             squeeze=False)
    for ax, (lo, hi) in zip(axes[:, 0], ranges):
        rows = (forward["thmin"] == lo) & (forward["thmax"] == hi)
        b, a = forward[rows], averages[rows]
        centre = 0.5 * (b["pmin"] + b["pmax"])
        ax.errorbar(centre, b["value"], yerr=b["error"], fmt="o", ms=3, color="k", label="data")
        ax.stairs(a, np.append(b["pmin"], b["pmax"][-1]), baseline=None, color="C0",
                  label="fit, bin average")
        p = np.linspace(b["pmin"][0], b["pmax"][-1], 200)
        ax.plot(p, pionfit.model(p, 0.5 * (lo + hi), dataset.momentum, result.params), "C1--",
                lw=0.8, label="fit at the mid angle")
        ax.set_ylabel("barn/(GeV/c sr)")
        ax.text(0.98, 0.9, f"{lo:.3f}-{hi:.3f} rad", transform=ax.transAxes, ha="right",
                va="top")
    axes[0, 0].set_title(f"{dataset.label}: chi-square {result.chisquare:.1f} / {result.ndf}")
    axes[0, 0].legend(fontsize="small", loc="center right")
    axes[-1, 0].set_xlabel("p (GeV/c)")
    fig.tight_layout()
    fig.savefig(output)
    print(f"plot written to {output}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("data", nargs="?", help="data folder (default: the published tantalum data)")
    ap.add_argument("--momentum", type=int, default=8, help="beam momentum, GeV/c")
    ap.add_argument("--charge", default="minus", choices=["plus", "minus"])
    ap.add_argument("--output", default="fit.png", help="picture to write")
    a = ap.parse_args()
    data = a.data if a.data is not None else pionfit.published_folder()
    if data is None:
        sys.exit("fit_and_plot: no published tantalum data installed; name a data folder")
    try:
        folder = pionfit.DataFolder(data)
    except pionfit.Error as e:
        sys.exit(f"fit_and_plot: {e}")
    dataset, result = fit(folder, a.momentum, a.charge)
    if not result.converged:
        sys.exit(f"fit_and_plot: the fit did not converge ({result.status})")
    plot(dataset, result, a.output)


if __name__ == "__main__":
    main()
