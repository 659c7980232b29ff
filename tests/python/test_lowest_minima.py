"""The reference of the lowest minima of the published sets (bench/peers/lowest_minima.json,
found by iminuit from many starts on a chi-square written with numpy) against the
programs' own chi-square: each entry's parameters give its chi-square on (a copy of)
the build's published folder, on as many bins, inside the physical bounds it names, so that a test
or a note citing the reference cites a minimum of the chi-square pionfit fits."""
import json
import os
import shutil

import pytest

import pionfit

REFERENCE = os.path.join(os.path.dirname(__file__), "..", "..", "bench", "peers",
                         "lowest_minima.json")


def reference():
    with open(REFERENCE) as f:
        return json.load(f)


ENTRIES = reference()["minima"]


@pytest.fixture(scope="module")
def folder(published, tmp_path_factory):
    copy = tmp_path_factory.mktemp("lowest") / "published"
    shutil.copytree(published, copy)
    return pionfit.DataFolder(str(copy))


def test_every_published_set_and_global_fit_is_there():
    singles = {(e["momentum"], e["charge"]) for e in ENTRIES if not e.get("global")}
    assert singles == {(p, c) for p in (3, 5, 8, 12) for c in ("plus", "minus")}
    assert sorted((e["charge"], e["norm"] or 0) for e in ENTRIES if e.get("global")) == [
        ("minus", 0), ("minus", 0.05), ("plus", 0), ("plus", 0.05)]


@pytest.mark.parametrize("entry", ENTRIES, ids=[e["problem"] for e in ENTRIES])
def test_the_chisquare_is_the_programs_at_the_parameters(folder, entry):
    c = entry["params"][:7]
    limits = reference()["made"]["limits"]
    for name, value in zip(entry["names"], c):
        low, high = limits[name]
        assert low <= value <= high, name
    if entry.get("global"):
        factors = entry["params"][7:] or [1.0] * len(entry["momenta"])
        total, bins = 0.0, 0
        for p, s in zip(entry["momenta"], factors):
            value = pionfit.chisquare(folder.dataset(momentum=p, charge=entry["charge"]),
                                      [c[0] * s] + c[1:])
            total += value.value
            bins += value.bins
        if entry["norm"]:
            total += sum(((s - 1.0) / entry["norm"]) ** 2 for s in factors)
    else:
        value = pionfit.chisquare(folder.dataset(momentum=entry["momentum"],
                                                 charge=entry["charge"]), c)
        total, bins = value.value, value.bins
    assert bins == entry["bins"]
    # The two chi-squares sum the same terms in another order.
    assert total == pytest.approx(entry["chisquare"], rel=1e-12)
    assert 1 <= entry["reached"] <= entry["starts"]
