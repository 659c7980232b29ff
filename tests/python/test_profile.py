"""The module's profile of a fit against pionfit profile --json, on a copy of the sample
and of the published folder: one data set's fit and global fits, a range given, and
the refusals in the command's words."""
import os
import signal
import threading
import time
import warnings

import pytest

import pionfit


def fitted(folder, which, **kwargs):
    """The fit of one set (momentum, charge) or the global fit of a charge."""
    f = pionfit.DataFolder(folder)
    data = (f.dataset(momentum=which[0], charge=which[1]) if isinstance(which, tuple)
            else [f.dataset(momentum=p, charge=which) for p in (3, 5, 8, 12)])
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return pionfit.fit(data, **kwargs)


# name: (the folder, pionfit profile's arguments, the fit (one set or a charge), the
# fit's keywords, the profile's arguments)
CASES = {
    "one set": ("sample", ["--momentum", "8", "--charge", "plus", "--param", "c2", "--points",
                           "5"], (8, "plus"), {}, ("c2",), {"points": 5}),
    "one set, range, delta, limits": (
        "sample", ["--momentum", "5", "--charge", "minus", "--param", "c_3", "--points", "4",
                   "--range", "3:6", "--delta", "4", "--limits", "physical"],
        (5, "minus"), {"limits": "physical"}, ("c_3",), {"points": 4, "range": (3, 6),
                                                          "delta": 4.0}),
    "global factor": ("sample", ["--global", "--charge", "plus", "--norm", "0.05", "--param",
                                 "s5", "--points", "5"], "plus", {"norm": 0.05}, ("s5",),
                      {"points": 5}),
    "global, scaled errors": ("sample", ["--global", "--charge", "minus", "--scale-errors",
                                         "--tolerance", "1e-9", "--param", "c2", "--points",
                                         "3"], "minus", {"scale_errors": True, "tolerance": 1e-9},
                              ("c2",), {"points": 3}),
    "published, one set": ("published", ["--momentum", "8", "--charge", "minus", "--param", "c7",
                                         "--points", "3"], (8, "minus"), {}, ("c7",),
                           {"points": 3}),
    "published, global": ("published", ["--global", "--charge", "minus", "--param", "c1",
                                        "--points", "3"], "minus", {}, ("c1",), {"points": 3}),
}


@pytest.mark.parametrize("case", CASES)
def test_profile_as_the_command(folders, run, case):
    name, args, which, fitkw, pargs, pkw = CASES[case]
    expected = run(folders[name], "profile", *args, "--json").json()
    mine = fitted(folders[name], which, **fitkw).profile(*pargs, **pkw)
    assert list(mine.items()) == list(expected.items())


# the profile's arguments, the error, the command's message after "--param "/"--range "
REFUSED = [
    (("c5",), ValueError, "param c5: the fit's parameters are c1, c2, c3, c4, c6, c7, c8"),
    (("c3",), ValueError, "param c3: the parameter is fixed in this fit"),
]


@pytest.mark.parametrize("pargs,error,message", REFUSED)
def test_refused(folders, pargs, error, message):
    r = fitted(folders["sample"], (8, "plus"), fix={"c3": 4.5})
    with pytest.raises(error) as caught:
        r.profile(*pargs)
    assert str(caught.value) == message


def test_a_fit_that_cannot_be_profiled(folders, run):
    program = run(folders["published"], "profile", "--momentum", "3", "--charge", "minus",
                  "--param", "c2")
    r = fitted(folders["published"], (3, "minus"))
    with pytest.raises(pionfit.Error) as caught:
        r.profile("c2")
    assert str(caught.value) == program.error()
    steepest = fitted(folders["sample"], (8, "plus"), method="steepest", iterations=3)
    with pytest.raises(ValueError, match="least-squares"):
        steepest.profile("c2")


# name: (the folder, pionfit contour's arguments, the fit, the fit's keywords, the
# contour's keywords)
CONTOURS = {
    "one set": ("sample", ["--momentum", "8", "--charge", "plus", "--params", "c2,c3"],
                (8, "plus"), {}, {"params": ["c2", "c3"]}),
    "one set, levels": ("sample", ["--momentum", "12", "--charge", "minus", "--params",
                                   "c_6,c7", "--levels", "1.5"], (12, "minus"), {},
                        {"params": ["c_6", "c7"], "levels": [1.5]}),
    "global": ("sample", ["--global", "--charge", "minus", "--params", "c2,c3"], "minus", {},
               {"params": ["c2", "c3"]}),
    "published, global factor": ("published", ["--global", "--charge", "plus", "--norm",
                                                "0.05", "--params", "c1,s8", "--levels", "1"],
                                 "plus", {"norm": 0.05}, {"params": ["c1", "s8"],
                                                          "levels": [1]}),
}


@pytest.mark.parametrize("case", CONTOURS)
def test_contour_as_the_command(folders, run, case):
    name, args, which, fitkw, ckw = CONTOURS[case]
    expected = run(folders[name], "contour", *args, "--json").json()
    mine = fitted(folders[name], which, **fitkw).contour(**ckw)
    assert list(mine.items()) == list(expected.items())


def test_contour_refused(folders):
    r = fitted(folders["sample"], (8, "plus"), fix={"c3": 4.5})
    for params, message in ((["c2"], "params: name two parameters, e.g. c2,c3"),
                            (["c2", "c_2"], "params: name two different parameters"),
                            (["c2", "c3"], "params: c3 is fixed or on its limit in this fit, so "
                                           "it has no contour")):
        with pytest.raises(ValueError) as caught:
            r.contour(params)
        assert str(caught.value) == message


# name: (the folder, pionfit toys' arguments, the fit, the fit's keywords, the toys'
# keywords)
TOYS = {
    "one set": ("sample", ["--momentum", "8", "--charge", "plus", "--n", "20", "--seed", "3",
                           "--threads", "2"], (8, "plus"), {}, {"n": 20, "seed": 3, "threads": 2}),
    "global, profile intervals": ("sample", ["--global", "--charge", "plus", "--norm", "0.05",
                                             "--n", "6", "--seed", "11", "--threads", "1",
                                             "--minos"], "plus", {"norm": 0.05},
                                  {"n": 6, "seed": 11, "threads": 1, "minos": True}),
    "published, global": ("published", ["--global", "--charge", "minus", "--n", "8", "--threads",
                                        "2"], "minus", {}, {"n": 8, "threads": 2}),
}


def without_time(result):
    """The toys' dict but the time they took, which no two runs share."""
    return [(k, v) for k, v in result.items() if k != "seconds"]


@pytest.mark.parametrize("case", TOYS)
def test_toys_as_the_command(folders, run, case):
    name, args, which, fitkw, tkw = TOYS[case]
    expected = run(folders[name], "toys", *args, "--json").json()
    mine = fitted(folders[name], which, **fitkw).toys(**tkw)
    assert without_time(mine) == without_time(expected)


def test_toys_told_and_refused(folders, run):
    program = run(folders["sample"], "toys", "--momentum", "8", "--charge", "plus", "--n", "3",
                  "--threads", "100000", "--json")
    note = [line[len("pionfit: "):] for line in program.err.splitlines()]
    r = fitted(folders["sample"], (8, "plus"))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        mine = r.toys(3, threads=100000)
    assert [str(w.message) for w in caught if w.category is pionfit.FitWarning] == note
    assert without_time(mine) == without_time(program.json())
    scaled = fitted(folders["sample"], "plus", scale_errors=True)
    with pytest.raises(ValueError, match="toys test the errors as the data give them"):
        scaled.toys(3)


def test_ctrl_c_ends_the_toys(folders):
    # A run far too long to end by itself: SIGINT stops it before its next toy and
    # raises KeyboardInterrupt, as Ctrl+C stops pionfit toys.
    r = fitted(folders["sample"], (8, "plus"))
    timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
    started = time.perf_counter()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            r.toys(10**9, threads=2)
    finally:
        timer.cancel()
    assert time.perf_counter() - started < 30
