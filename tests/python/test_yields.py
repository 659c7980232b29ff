"""The module's yields at any beam momentum and its HEPData export from global fits,
against pionfit yield --json and the submissions of fit --global --hepdata and yield
--hepdata, file for file, on a copy of the sample and of the published folder."""
import filecmp
import os
import warnings

import pytest

import pionfit


def global_fit(folder, charge, momenta=(3, 5, 8, 12), **kwargs):
    f = pionfit.DataFolder(folder)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return pionfit.fit([f.dataset(momentum=p, charge=charge) for p in momenta], **kwargs)


# name: (pionfit yield's arguments, the charge, the sets fitted, the module's keywords,
# the momenta)
YIELDS = {
    "plain": (["--momenta", "3,4.5,7.25,12"], "plus", (3, 5, 8, 12), {}, [3, 4.5, 7.25, 12]),
    "norm, physical limits": (["--momenta", "3:12:1", "--norm", "0.05", "--limits", "physical"],
                              "minus", (3, 5, 8, 12), {"norm": 0.05, "limits": "physical"},
                              list(range(3, 13))),
    "beyond the data": (["--sets", "5,8", "--momenta", "4,6.5,8.5"], "plus", (5, 8), {},
                        [4, 6.5, 8.5]),
}


@pytest.mark.parametrize("name", ["sample", "published"])
@pytest.mark.parametrize("case", YIELDS)
def test_yields_as_the_command(folders, run, warned, name, case):
    args, charge, momenta, kwargs, at = YIELDS[case]
    program = run(folders[name], "yield", "--global", "--charge", charge, *args, "--json")
    expected = program.json()["yields"][0]
    r = global_fit(folders[name], charge, momenta, **kwargs)
    mine, notes = warned(lambda: r.yields(at))
    assert mine == expected
    assert list(mine) == list(expected)
    # The program tells the fit's own warnings first, the module when it fits.
    assert notes == expected["warnings"]
    assert program.warnings() == expected["fit"]["warnings"] + expected["warnings"]


def same_files(a, b):
    names = sorted(os.listdir(a))
    assert names == sorted(os.listdir(b)) and "submission.yaml" in names
    match, mismatch, errors = filecmp.cmpfiles(a, b, names, shallow=False)
    assert (mismatch, errors) == ([], [])


@pytest.mark.parametrize("name", ["sample", "published"])
def test_hepdata_of_a_global_fit(folders, run, tmp_path, name):
    program = run(folders[name], "fit", "--global", "--charge", "plus", "--norm", "0.05",
                  "--hepdata", str(tmp_path / "program"))
    assert program.status == 0, program.err
    pionfit.write_hepdata(str(tmp_path / "module"), global_fit(folders[name], "plus", norm=0.05))
    same_files(tmp_path / "program", tmp_path / "module")


@pytest.mark.parametrize("name", ["sample", "published"])
def test_hepdata_with_yields(folders, run, tmp_path, name):
    program = run(folders[name], "yield", "--global", "--charge", "plus,minus", "--momenta",
                  "3:12:1.5", "--hepdata", str(tmp_path / "program"))
    assert program.status == 0, program.err
    fits = [global_fit(folders[name], c) for c in ("plus", "minus")]
    pionfit.write_hepdata(str(tmp_path / "module"), fits, momenta=[3 + 1.5 * k for k in range(7)])
    same_files(tmp_path / "program", tmp_path / "module")


def test_refusals(folders, tmp_path):
    one = pionfit.fit(pionfit.DataFolder(folders["sample"]).dataset(momentum=8, charge="plus"))
    with pytest.raises(ValueError, match="result: the result of a global fit"):
        one.yields(5)
    r = global_fit(folders["sample"], "plus")
    for bad, error in ((0, ValueError), ([], ValueError), ("5", TypeError)):
        with pytest.raises(error, match="momenta"):
            r.yields(bad)
    with pytest.raises(TypeError, match="results"):
        pionfit.write_hepdata(str(tmp_path / "x"), "plus")
