"""Fits against pionfit fit --json on the sample (the same keys with the same values),
a fit of noise-free data recovering the parameters they were made with, and what a
fit tells when its result must not be taken."""
import os
import shutil
import signal
import threading
import time
import warnings

import numpy as np
import pytest

import pionfit


@pytest.fixture(scope="module")
def folder(sample):
    return pionfit.DataFolder(sample)


def same_as_program(result, program_json):
    mine = result.to_dict()
    for key, value in program_json.items():
        assert mine[key] == value, key


def test_newton_fits_of_every_set(folder, run, sample):
    fits = run(sample, "fit", "--all", "--method", "newton", "--json").json()["fits"]
    assert len(fits) == 8
    for expected in fits:
        d = folder.dataset(momentum=expected["momentum"], charge=expected["charge"])
        same_as_program(pionfit.fit(d), expected)


@pytest.mark.parametrize("args,kwargs", [
    (["--momentum", "3", "--charge", "minus", "--iterations", "20", "--errors"],
     {"method": "steepest", "iterations": 20}),
    (["--momentum", "8", "--charge", "plus", "--method", "newton", "--correlated"],
     {"correlated": True}),
    (["--momentum", "5", "--charge", "plus", "--method", "newton", "--tolerance", "1e-3",
      "--iterations", "7"], {"tolerance": 1e-3, "iterations": 7}),
])
def test_fit_controls(folder, run, sample, args, kwargs):
    expected = run(sample, "fit", *args, "--json").json()
    d = folder.dataset(momentum=expected["momentum"], charge=expected["charge"])
    same_as_program(pionfit.fit(d, **kwargs), expected)


def test_result_attributes(folder):
    r = pionfit.fit(folder.dataset(momentum=12, charge="plus"))
    d = r.to_dict()
    assert list(r.params) == d["params"] and list(r.errors) == d["errors"]
    assert r.covariance.tolist() == d["covariance"] and r.correlation.tolist() == d["correlation"]
    assert np.allclose(np.sqrt(np.diag(r.covariance)), r.errors, rtol=1e-12, atol=0)
    assert (r.chisquare, r.ndf, r.pvalue, r.status, r.converged) == (
        d["chisquare"], d["ndf"], d["pvalue"], "converged", True)
    assert (r.fit_yield, r.fit_yield_error) == (d["yield"]["fit"], d["yield"]["error"])
    assert r.minos is None and r.norms is None
    text = repr(r)
    assert text.startswith("pionfit.FitResult(12 GeV/c pi+, newton: converged after")
    assert f"c8 {r.params[6]:>15.8g} +- {r.errors[6]:.3g}" in text


def test_noise_free_data_give_back_their_parameters(folder):
    truth = np.array([1.2, 0.9, 4.0, 1.5, 1.4, 0.8, 5.0])
    bins = folder.dataset(momentum=8, charge="minus").bins
    bins["value"] = pionfit.bin_average(bins, 8, truth)
    bins["error"] = 0.05 * bins["value"] + 1e-4
    d = pionfit.DataSet(bins, momentum=8, charge="minus")
    r = pionfit.fit(d, start=truth * np.array([1.1, 0.9, 1.1, 0.9, 1.1, 0.9, 1.1]))
    assert r.converged and r.chisquare < 1e-12 and r.ndf == len(bins) - 7
    assert np.allclose(r.params, truth, rtol=1e-8, atol=0)
    assert r.fit_yield is None  # no probability map with arrays


def test_a_fit_short_of_the_minimum_is_told(folder, run, sample):
    program = run(sample, "fit", "--momentum", "8", "--charge", "plus", "--method", "newton",
                  "--iterations", "1", "--json")
    assert program.status == 1
    with pytest.warns(pionfit.FitWarning) as told:
        r = pionfit.fit(folder.dataset(momentum=8, charge="plus"), iterations=1)
    assert [str(w.message) for w in told] == [program.error()]
    assert r.converged is False and r.status == "iteration limit reached"
    same_as_program(r, __import__("json").loads(program.out))


def test_the_gil_is_free_while_fitting(folder):
    d = folder.dataset(momentum=3, charge="plus")
    span = []

    def work():
        t = time.perf_counter()
        pionfit.fit(d, "steepest", iterations=60)
        span.extend([t, time.perf_counter()])

    t = threading.Thread(target=work)
    t.start()
    seen = []  # when this thread ran, while the other one fits
    while t.is_alive():
        for _ in range(1000):
            pass
        seen.append(time.perf_counter())
    t.join()
    # Held through the fit, the GIL would let this thread run only before and after it
    # (and while the folder is read, at its start).
    start, end = span
    middle = [s for s in seen if start + 0.3 * (end - start) < s < start + 0.9 * (end - start)]
    assert len(middle) > 10


def test_ctrl_c_ends_a_steepest_fit(folder):
    d = folder.dataset(momentum=3, charge="plus")
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            pionfit.fit(d, "steepest", iterations=2000)
    finally:
        timer.cancel()


@pytest.mark.parametrize("args,kwargs", [
    (["--momentum", "8", "--charge", "plus"], {}),
    (["--momentum", "5", "--charge", "minus", "--limit", "c3=0:10", "--delta", "4"],
     {"limits": {"c3": (0, 10)}, "minos": 4.0}),
    (["--global", "--charge", "plus", "--momenta", "3,5", "--norm", "0.05"],
     {"norm": 0.05, "global": [3, 5]}),
])
def test_minos_as_the_program(folder, run, sample, args, kwargs):
    expected = run(sample, "fit", *args, "--method", "newton", "--minos", "--json").json()
    kwargs = dict(kwargs)
    kwargs.setdefault("minos", True)
    if "global" in kwargs:
        data = [folder.dataset(momentum=m, charge="plus") for m in kwargs.pop("global")]
    else:
        data = folder.dataset(momentum=expected["momentum"], charge=expected["charge"])
    r = pionfit.fit(data, **kwargs)
    for key in ("delta", "minos", "minosstatus", "minosrestarts", "params", "chisquare"):
        assert r.to_dict()[key] == expected[key], key
    assert r.minos == expected["minos"] and len(r.minos) == len(r.names)
    assert any(side is not None for pair in r.minos for side in pair)


def test_minos_arguments(folder):
    d = folder.dataset(momentum=3, charge="plus")
    assert pionfit.fit(d, minos=False).minos is None
    for bad in (0.0, -1.0, float("nan")):
        with pytest.raises(ValueError, match="minos"):
            pionfit.fit(d, minos=bad)
    with pytest.raises(ValueError, match="minos"):
        pionfit.fit(d, "steepest", iterations=3, minos=True)


def test_starts_search_for_the_lowest_minimum(tmp_path, published, run):
    # On a copy of the published folder, the bounded fit of 3 GeV/c pi+ from its usual
    # start alone ends in a local minimum on a bound; the search of several starts (the
    # default) reaches the lowest, as pionfit fit does.
    copy = tmp_path / "published"
    shutil.copytree(published, copy)
    data = pionfit.DataFolder(str(copy)).dataset(momentum=3, charge="plus")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", pionfit.FitWarning)
        searched = pionfit.fit(data, limits="physical")
        alone = pionfit.fit(data, limits="physical", starts=1)
    assert searched.chisquare < 76.62
    assert 359.07 < alone.chisquare < 359.08
    assert searched.minima["starts"] == 8
    assert searched.minima["chisquares"][0] == searched.chisquare
    assert alone.minima is None and alone.to_dict()["minima"] is None
    program = run(copy, "fit", "--momentum", "3", "--charge", "plus", "--method", "newton",
                  "--limits", "physical", "--json").json()
    same_as_program(searched, program)
    for value, error in [(0, ValueError), (100001, ValueError), (2.5, TypeError), ("8", TypeError)]:
        with pytest.raises(error, match="starts"):
            pionfit.fit(data, starts=value)
    with pytest.raises(ValueError, match="starts: needs"):
        pionfit.fit(data, method="steepest", iterations=3, starts=4)
