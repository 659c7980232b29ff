"""Arguments of the wrong type raise TypeError, of the wrong shape or value ValueError,
each naming the argument; nothing is computed from them."""
import numpy as np
import pytest

import pionfit

C = [1.2, 0.9, 4.0, 1.5, 1.4, 0.8, 5.0]


@pytest.fixture(scope="module")
def folder(sample):
    return pionfit.DataFolder(sample)


@pytest.fixture(scope="module")
def ds(folder):
    return folder.dataset(momentum=8, charge="plus")


def bins(**change):
    b = {"pmin": [0.5, 1.0], "pmax": [0.6, 1.1], "thmin": [0.1, 0.1], "thmax": [0.14, 0.14],
         "value": [0.3, 0.2], "error": [0.03, 0.02]}
    b.update(change)
    return {k: v for k, v in b.items() if v is not None}


CASES = [
    # (call, exception, words in the message)
    (lambda f, d: pionfit.model("a", 0.1, 8, C), TypeError, "p:"),
    (lambda f, d: pionfit.model(1.0, [0.1, None], 8, C), TypeError, "theta:"),
    (lambda f, d: pionfit.model(1.0, 0.1, 8 + 0j, C), TypeError, "beam:"),
    (lambda f, d: pionfit.model(1.0, 0.1, 8, C[:5]), ValueError, "7 values"),
    (lambda f, d: pionfit.model(1.0, 0.1, 8, [C, C]), ValueError, "shape (2, 7)"),
    (lambda f, d: pionfit.model(1.0, 0.1, 8, None), TypeError, "params:"),
    (lambda f, d: pionfit.model(np.ones(3), np.ones(4), 8, C), ValueError, "broadcast"),
    # The model where it is not defined is refused, not 0 or nan.
    (lambda f, d: pionfit.model(np.nan, 0.1, 8, C), ValueError, "p: pion momenta of 0 GeV/c"),
    (lambda f, d: pionfit.model([1.0, -1.0], 0.1, 8, C), ValueError, "p: pion momenta"),
    (lambda f, d: pionfit.model(1.0, [0.1, np.nan], 8, C), ValueError, "theta: angles from 0"),
    (lambda f, d: pionfit.model(1.0, 4.0, 8, C), ValueError, "theta: angles from 0 to pi rad"),
    (lambda f, d: pionfit.model(1.0, 0.1, np.nan, C), ValueError, "beam: beam momenta above 0"),
    (lambda f, d: pionfit.model(1.0, 0.1, 0, C), ValueError, "beam: beam momenta above 0"),
    (lambda f, d: pionfit.model(1.0, 0.1, -8, C), ValueError, "beam: beam momenta above 0"),
    (lambda f, d: pionfit.model(1.0, 0.1, np.inf, C), ValueError, "beam: beam momenta above 0"),
    (lambda f, d: pionfit.model(1.0, 0.1, 8, C[:6] + [np.nan]), ValueError, "nan for c8"),
    (lambda f, d: pionfit.chisquare(d, [np.inf] + C[1:]), ValueError, "params: finite numbers"),
    (lambda f, d: pionfit.yields(d, [np.nan] + C[1:]), ValueError, "params: finite numbers"),
    (lambda f, d: pionfit.DataFolder("bad\0name"), ValueError, "path: a file name without a NUL"),
    (lambda f, d: pionfit.DataFolder(3), TypeError, "path:"),
    (lambda f, d: f.dataset(momentum=7, charge="plus"), ValueError, "3, 5, 8 or 12"),
    (lambda f, d: f.dataset(momentum=8.5, charge="plus"), ValueError, "whole number"),
    (lambda f, d: f.dataset(momentum="8", charge="plus"), TypeError, "momentum:"),
    (lambda f, d: f.dataset(momentum=8, charge="+"), ValueError, "\"plus\" or \"minus\""),
    (lambda f, d: f.dataset(momentum=8, charge=1), TypeError, "charge:"),
    (lambda f, d: pionfit.chisquare(d, C, part="both"), ValueError, "part:"),
    (lambda f, d: pionfit.chisquare("8 plus", C), TypeError, "dataset:"),
    (lambda f, d: pionfit.chisquare(d, "c"), TypeError, "params:"),
    (lambda f, d: pionfit.yields(f, C), TypeError, "dataset:"),
    (lambda f, d: pionfit.bin_average({"pmin": [0.5]}, 8, C), TypeError, "'pmax'"),
    (lambda f, d: pionfit.bin_average(bins(pmax=[0.6]), 8, C), ValueError, "numbers of bins"),
    (lambda f, d: pionfit.bin_average(bins(thmin=[["a"]]), 8, C), TypeError, "thmin"),
    (lambda f, d: pionfit.bin_average(bins(thmin=[[0.1, 0.1]]), 8, C), ValueError, "dimensions"),
    (lambda f, d: pionfit.bin_average(bins(), 8.5, C), ValueError, "beam:"),
    (lambda f, d: pionfit.bin_average(bins(), None, C), TypeError, "beam:"),
    (lambda f, d: pionfit.bin_average(bins(), True, C), TypeError, "beam:"),
    (lambda f, d: pionfit.bin_average(bins(), 10**400, C), ValueError, "beam:"),
    (lambda f, d: pionfit.bin_average(bins(pmin=[np.nan, 1.0]), 8, C), ValueError,
     "bin 0 holds a value that is not finite"),
    (lambda f, d: pionfit.bin_average(bins(thmax=[0.14, 0.05]), 8, C), ValueError,
     "bin 1 has no angle range"),
    (lambda f, d: pionfit.DataSet(bins(error=[0.03, 0.0]), momentum=8, charge="plus"),
     ValueError, "bin 1 has an error"),
    (lambda f, d: pionfit.DataSet(bins(pmax=[0.4, 1.1]), momentum=8, charge="plus"),
     ValueError, "bin 0 has no momentum range"),
    (lambda f, d: pionfit.DataSet(bins(thmax=[0.14, 0.1]), momentum=8, charge="plus"),
     ValueError, "bin 1 has no angle range"),
    (lambda f, d: pionfit.DataSet(bins(value=[np.nan, 0.2]), momentum=8, charge="plus"),
     ValueError, "not finite"),
    (lambda f, d: pionfit.DataSet(bins(error=None), momentum=8, charge="plus"),
     TypeError, "'error'"),
    (lambda f, d: pionfit.DataSet({k: [] for k in bins()}, momentum=8, charge="plus"),
     ValueError, "at least one bin"),
    (lambda f, d: pionfit.fit(d, method="simplex"), ValueError, "method:"),
    (lambda f, d: pionfit.fit(d, method="steepest"), ValueError, "iterations:"),
    (lambda f, d: pionfit.fit(d, iterations=-1), ValueError, "iterations:"),
    (lambda f, d: pionfit.fit(d, iterations=2.5), TypeError, "iterations:"),
    (lambda f, d: pionfit.fit(d, iterations=10**30), ValueError, "iterations:"),
    (lambda f, d: pionfit.fit(d, tolerance=0.0), ValueError, "tolerance:"),
    (lambda f, d: pionfit.fit(d, start=[np.nan] + C[1:]), ValueError, "start: finite numbers"),
    (lambda f, d: pionfit.fit(d, minos="yes"), TypeError, "minos:"),
    (lambda f, d: pionfit.fit(d, "steepest", iterations=2, correlated=True), ValueError,
     "correlated:"),
    (lambda f, d: pionfit.fit(d, start=C[:3]), ValueError, "start:"),
    (lambda f, d: pionfit.fit([]), ValueError, "no data set"),
    (lambda f, d: pionfit.fit([d, 3]), TypeError, "data (each item)"),
    (lambda f, d: pionfit.fit("data"), TypeError, "data:"),
]


@pytest.mark.parametrize("case", range(len(CASES)))
def test_refused_arguments(folder, ds, case):
    call, exception, words = CASES[case]
    with pytest.raises(exception) as caught:
        call(folder, ds)
    assert words in str(caught.value)


def test_arrays_data_set_has_no_files():
    d = pionfit.DataSet(bins(), momentum=8, charge="plus")
    assert (d.params, d.covariance, d.binning, d.folder) == (None, None, None, None)
    with pytest.raises(ValueError, match="no parameter file"):
        pionfit.chisquare(d)
    with pytest.raises(pionfit.Error, match="made from arrays"):
        pionfit.yields(d, C)
    with pytest.raises(ValueError, match="no covariance"):
        pionfit.fit(d, start=C, correlated=True)
