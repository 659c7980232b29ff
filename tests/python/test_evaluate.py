"""The data sets, the model, the bin averages, the chi-squares and the yields against
pionfit report on the sample: the same numbers bit for bit."""
import math
import threading

import numpy as np
import pytest

import pionfit

SETS = [(p, c) for p in (3, 5, 8, 12) for c in ("plus", "minus")]


@pytest.fixture(scope="module")
def folder(sample):
    return pionfit.DataFolder(sample)


@pytest.mark.parametrize("momentum,charge", SETS)
def test_every_number_of_the_report(folder, report, momentum, charge):
    expected = report[(momentum, charge)]
    d = folder.dataset(momentum=momentum, charge=charge)
    assert list(d.params) == expected["params"]
    for part in ("las", "forward", "total"):
        c = pionfit.chisquare(d, d.params, part=part)
        assert (c.value, c.bins) == (expected["chisquare"][part], expected["bins"][part])
        assert c.pulls.sum() == c.bins  # every pull of the sample is a number
    assert pionfit.yields(d) == expected["yield"]
    # The bins as handed out and their averages make the program's total when summed
    # as the programs sum them, from the last bin to the first.
    bins = d.bins
    assert len(bins) == expected["bins"]["total"]
    assert list(np.unique(bins["region"], return_counts=True)[1]) == [
        expected["bins"]["forward"], expected["bins"]["las"]]
    averages = pionfit.bin_average(bins, momentum, d.params)
    total = 0.0
    for w, e, a in zip(bins["value"][::-1], bins["error"][::-1], averages[::-1]):
        total += ((w - a) / e) ** 2
    assert total == expected["chisquare"]["total"]
    assert np.array_equal(pionfit.bin_average(d, None, d.params), averages)


def test_default_parameters_are_the_files(folder):
    d = folder.dataset(momentum=5, charge="minus")
    assert pionfit.chisquare(d).value == pionfit.chisquare(d, d.params).value
    assert float(pionfit.chisquare(d)) == pionfit.chisquare(d).value


def test_model_by_hand_and_broadcast(folder):
    # c = (1, 0, 0, 0, 1, 0, 0): (1 - p/P) exp(-theta p), nothing rounded but exp.
    c = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0]
    assert pionfit.model(1.0, 0.5, 2.0, c) == 0.5 * math.exp(-0.5)
    assert pionfit.model(2, 0.0, 8, c) == 0.75
    assert pionfit.model(8.0, 0.1, 8.0, c) == 0.0  # no pion carries the whole beam
    params = folder.dataset(momentum=8, charge="plus").params
    p, theta = np.linspace(0.2, 9.0, 23), np.linspace(0.0, 2.0, 7)
    grid = pionfit.model(p[:, None], theta[None, :], 8, params)
    assert grid.shape == (23, 7) and grid.dtype == np.float64
    one = [[pionfit.model(x, t, 8, params) for t in theta] for x in p]
    assert np.array_equal(grid, one)
    assert isinstance(pionfit.model(1.0, 0.1, 8, params), float)


def test_pull_classes():
    # Three bins with pulls -5, 0.2 and 4.6: classes 0, 10 and 19.
    c = np.array([1.2, 0.9, 4.0, 1.5, 1.4, 0.8, 5.0])
    bins = {"pmin": np.array([0.5, 1.0, 1.5]), "pmax": np.array([0.6, 1.1, 1.6]),
            "thmin": np.full(3, 0.1), "thmax": np.full(3, 0.14)}
    a = pionfit.bin_average(bins, 8, c)
    bins["error"] = 0.1 * a
    bins["value"] = a + np.array([-5.0, 0.2, 4.6]) * bins["error"]
    d = pionfit.DataSet(bins, momentum=8, charge="plus")
    pulls = pionfit.chisquare(d, c).pulls
    assert list(np.nonzero(pulls)[0]) == [0, 10, 19] and pulls.sum() == 3
    assert list(pionfit.chisquare(d, c, part="las").pulls) == [0] * 20


def test_threads_share_a_data_set(folder):
    # Calls from several threads at once, with the GIL released inside, give the sums
    # of a call alone.
    d = folder.dataset(momentum=12, charge="minus")
    base = d.params
    params = [base * (1 + 1e-3 * k) for k in range(8)]
    alone = [pionfit.chisquare(d, c).value for c in params]
    results = {}

    def work(k):
        results[k] = [pionfit.chisquare(d, params[(k + j) % 8]).value for j in range(40)]

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for k, values in results.items():
        assert values == [alone[(k + j) % 8] for j in range(40)]
