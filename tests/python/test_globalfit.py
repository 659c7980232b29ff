"""Bounded, fixed and global fits against pionfit fit and fit --global --json on the
sample (the same keys with the same values, the same words for a start moved into
its limits), global fits of noise-free data recovering the parameters and the
normalisation they were made with, and the argument errors."""
import json

import numpy as np
import pytest

import pionfit


@pytest.fixture(scope="module")
def folder(sample):
    return pionfit.DataFolder(sample)


def of_charge(folder, charge, momenta=(3, 5, 8, 12)):
    return [folder.dataset(momentum=p, charge=charge) for p in momenta]


# name: (pionfit fit's arguments, the module's data sets (charge, momenta) or one set
# (momentum, charge), the module's keywords)
CASES = {
    "global": (["--global", "--charge", "plus"], ("plus", (3, 5, 8, 12)), {}),
    "global, norm": (["--global", "--charge", "minus", "--norm", "0.05"],
                     ("minus", (3, 5, 8, 12)), {"norm": 0.05}),
    "global, limits and fix": (["--global", "--charge", "plus", "--limits", "physical", "--fix",
                                "c3=5"], ("plus", (3, 5, 8, 12)),
                               {"limits": "physical", "fix": {"c3": 5}}),
    "global, two sets, correlated, scaled": (
        ["--global", "--charge", "plus", "--momenta", "3,8", "--correlated", "--scale-errors"],
        ("plus", (3, 8)), {"correlated": True, "scale_errors": True}),
    "one set, limit and fix": (["--momentum", "8", "--charge", "plus", "--method", "newton",
                                "--limit", "c7=0.1:1", "--limit", "c1=:1", "--fix", "c8=6"],
                               (8, "plus"), {"limits": {"c7": (0.1, 1), "c1": (None, 1)},
                                             "fix": {"c8": 6}}),
    # c_7 on its bound 0 leaves c_8 without effect: both held, their errors None.
    "one set, without effect, c_7 named": (["--momentum", "8", "--charge", "plus", "--method",
                                            "newton", "--limit", "c7=:0"], (8, "plus"),
                                           {"limits": {"c_7": (None, 0)}}),
    "global, without effect": (["--global", "--charge", "minus", "--limit", "c_7=:0"],
                               ("minus", (3, 5, 8, 12)), {"limits": {"c7": (None, 0)}}),
    # c_3 held on its cap, the data ask c_1 far beyond its cap: c_1 is warned.
    "one set on a cap": (["--momentum", "3", "--charge", "plus", "--method", "newton", "--limits",
                          "physical", "--fix", "c3=100", "--fix", "c4=1"], (3, "plus"),
                         {"limits": "physical", "fix": {"c3": 100, "c4": 1}}),
    "one set, steepest, physical": (["--momentum", "3", "--charge", "minus", "--iterations", "20",
                                     "--errors", "--limits", "physical"],
                                    (3, "minus"), {"method": "steepest", "iterations": 20,
                                                   "limits": "physical"}),
}


@pytest.mark.parametrize("case", CASES)
def test_as_pionfit_fit(folder, run, sample, warned, case):
    args, which, kwargs = CASES[case]
    program = run(sample, "fit", *args, "--json")
    if isinstance(which[0], str):
        data = of_charge(folder, *which)
    else:
        data = folder.dataset(momentum=which[0], charge=which[1])
    r, told = warned(lambda: pionfit.fit(data, **kwargs))
    # A start moved into its limits, a fit without errors or short of its minimum:
    # the program's warnings and failure, in its words.
    assert told == program.warnings() + ([program.error()] if program.status else [])
    mine = r.to_dict()
    for key, value in json.loads(program.out).items():
        assert mine[key] == value, key


def test_result_of_a_global_fit(folder):
    r = pionfit.fit(of_charge(folder, "minus"), norm={3: 0.1, 12: "free"})
    d = r.to_dict()
    assert r.names == ["c1", "c2", "c3", "c4", "c6", "c7", "c8", "s3", "s12"] == d["names"]
    assert list(r.params) == d["params"][:7] and list(r.errors) == d["errors"][:7]
    assert r.covariance.shape == (9, 9) and r.covariance.tolist() == d["covariance"]
    assert [(n["momentum"], n["sigma"]) for n in r.norms] == [(3, 0.1), (12, "free")]
    assert r.norms == d["norms"] and r.sets == d["sets"]
    assert r.bins == sum(s["bins"] for s in r.sets) and r.ndf == r.bins - 9
    assert r.fit_yield is None and r.minos is None and r.method == "newton"
    assert repr(r).startswith("pionfit.FitResult(pi- at 3, 5, 8, 12 GeV/c, global: converged")
    assert "\ns12 " in repr(r) and "\nc8 " in repr(r)


def noise_free(bins_of, truth, factors):
    """Data sets of pi+ made from the model with truth, each set's values times its
    factor, with 5 % errors."""
    sets = []
    for momentum, factor in factors.items():
        bins = bins_of(momentum)
        bins["value"] = factor * pionfit.bin_average(bins, momentum, truth)
        bins["error"] = 0.05 * bins["value"] + 1e-4
        sets.append(pionfit.DataSet(bins, momentum=momentum, charge="plus"))
    return sets


TRUTH = np.array([1.2, 0.9, 4.0, 1.5, 1.4, 0.8, 5.0])
START = TRUTH * np.array([1.1, 0.9, 1.1, 0.9, 1.1, 0.9, 1.1])


@pytest.mark.parametrize("factors, norm, held", [
    ({3: 1.0, 5: 1.0, 8: 1.0, 12: 1.0}, None, {}),
    # One set's data 15 % high, its factor free: the fit finds it, the others hold c_1.
    ({3: 1.0, 5: 1.15, 8: 1.0, 12: 1.0}, {5: "free"}, {}),
    # c_4 fixed at its true value; the others are found as without.
    ({3: 1.0, 5: 1.0, 8: 1.0}, None, {"fix": {"c4": 1.5}}),
])
def test_noise_free_global_fit(folder, factors, norm, held):
    def bins_of(momentum):
        return folder.dataset(momentum=momentum, charge="plus").bins
    sets = noise_free(bins_of, TRUTH, factors)
    r = pionfit.fit(sets, start=START, norm=norm, **held)
    assert r.converged and r.chisquare < 1e-12
    assert np.allclose(r.params, TRUTH, rtol=1e-8, atol=0)
    if norm:
        assert [n["momentum"] for n in r.norms] == [5]
        assert r.norms[0]["factor"] == pytest.approx(1.15, rel=1e-9)
    assert r.fixed == list(held.get("fix", {}))


@pytest.mark.parametrize("kwargs, error, words", [
    ({"fix": {"c5": 1.0}}, ValueError, "c1, c2, c3, c4, c6, c7 or c8"),
    ({"fix": "c3"}, TypeError, "fix"),
    ({"fix": {"c3": float("nan")}}, ValueError, "finite"),
    ({"limits": {"c3": (5, 1)}}, ValueError, "lower bound is above"),
    ({"limits": {"c3": 5}}, TypeError, "pair"),
    ({"limits": "unphysical"}, ValueError, "physical"),
    ({"limits": {"c3": (0, 9)}, "fix": {"c3": 4}}, ValueError, "already fixed or limited"),
    ({"norm": 0.0}, ValueError, "above 0"),
    ({"norm": float("inf")}, ValueError, "finite normalisation error"),
    ({"norm": {5: float("nan")}}, ValueError, "finite normalisation error"),
    ({"norm": {7: 0.05}}, ValueError, "7 GeV/c"),
    ({"norm": "fixed"}, ValueError, "free"),
    ({"method": "steepest", "iterations": 5}, ValueError, "least squares"),
    ({"mixed": True}, ValueError, "one charge"),
    ({"single": True, "scale_errors": True}, ValueError, "global fit"),
])
def test_arguments(folder, kwargs, error, words):
    kwargs = dict(kwargs)
    data = of_charge(folder, "plus")
    if kwargs.pop("mixed", False):
        data = data + [folder.dataset(momentum=3, charge="minus")]
    if kwargs.pop("single", False):
        data = data[0]
    with pytest.raises(error, match=words):
        pionfit.fit(data, **kwargs)


def test_every_set_free_is_refused(folder):
    with pytest.raises(pionfit.Error, match="cannot be told apart"):
        pionfit.fit(of_charge(folder, "plus"), norm="free")


def test_physical_limits():
    limits = pionfit.physical_limits()
    assert list(limits) == ["c1", "c2", "c3", "c4", "c6", "c7", "c8"]
    assert limits["c7"] == (0.0, 1.0)


def test_factor_pulled_far_from_one_is_a_fit_warning(folder, warned):
    """One set's data at 0.7 of the model, the others at 1, each factor with an error
    of 0.05: the factors end near 0.7 t and t (t = 3.7 / 3.49, the least penalty; the
    shared shape takes a little of the scale between the beam momenta), the 3 GeV/c one
    5.1 standard deviations below 1, the others 1.2 above."""
    def bins_of(momentum):
        return folder.dataset(momentum=momentum, charge="plus").bins
    sets = noise_free(bins_of, TRUTH, {3: 0.7, 5: 1.0, 8: 1.0, 12: 1.0})
    assert issubclass(pionfit.FitWarning, UserWarning)
    r, told = warned(lambda: pionfit.fit(sets, start=START, norm=0.05))
    t = 3.7 / 3.49
    assert r.converged and np.allclose([n["factor"] for n in r.norms], [0.7 * t, t, t, t],
                                       rtol=0, atol=0.003)
    assert told == r.warnings == r.to_dict()["warnings"]
    assert len(told) == 1 and told[0].startswith(
        "the normalisation factor s(3 GeV/c) = 0.74") and " lies 5.1" in told[0]
    assert "standard deviations below 1 (its error 0.05, warned beyond 3)" in told[0]
    r, told = warned(lambda: pionfit.fit(sets, start=START, norm=0.05, norm_pull_limit=1.1))
    assert len(told) == 4 and told == r.warnings
    assert told[3].startswith("the normalisation factor s(12 GeV/c) = 1.05")
    assert "standard deviations above 1 (its error 0.05, warned beyond 1.1)" in told[3]
    r, told = warned(lambda: pionfit.fit(sets, start=START, norm=0.05, norm_pull_limit=5.5))
    assert told == r.warnings == []


@pytest.mark.parametrize("limit, error", [
    (0, ValueError), (-1, ValueError), (float("inf"), ValueError), (True, ValueError),
    ("3", TypeError)])
def test_norm_pull_limit_refused(folder, limit, error):
    with pytest.raises(error, match="norm_pull_limit"):
        pionfit.fit(of_charge(folder, "minus"), norm=0.05, norm_pull_limit=limit)


def test_norm_pull_limit_needs_a_global_fit_with_factors(folder):
    with pytest.raises(ValueError, match="norm_pull_limit: needs a global fit"):
        pionfit.fit(folder.dataset(momentum=3, charge="plus"), norm_pull_limit=2)
    with pytest.raises(ValueError, match="norm_pull_limit: needs norm"):
        pionfit.fit(of_charge(folder, "plus"), norm_pull_limit=2)


def test_a_global_fit_of_written_files_starts_where_it_ended(scratch, run, warned):
    # The parameter files a global fit with factors writes hold each set's factor: a
    # global fit of them in the module, as in the program, begins at the written fit's
    # own point and ends there, each set at the fit's own chi-square.
    args = ["fit", "--global", "--charge", "minus", "--limits", "physical", "--norm", "0.05",
            "--json"]
    written = run(scratch, *args, "--write-params", str(scratch), "--force").json()
    sets = of_charge(pionfit.DataFolder(str(scratch)), "minus")
    again, _ = warned(lambda: pionfit.fit(sets, limits="physical", norm=0.05))
    d = again.to_dict()
    assert d["start"]["source"] == "the global fit its parameter files hold"
    assert [s["chisquare"] for s in d["sets"]] == pytest.approx(
        [s["chisquare"] for s in written["sets"]], rel=1e-9)
    assert d == run(scratch, *args).json() | {"minos": None, "minima": d["minima"]}
