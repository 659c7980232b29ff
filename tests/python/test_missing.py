"""Missing data and strict reading, told as the program tells them: a data set
without forward results or without a bin is said once and left out, and asking for
it raises the words pionfit fit ends with; without the probability map only the
yields are None; strict, a misread file raises what pionfit --strict ends with."""
import glob
import os
import shutil
import warnings

import pytest

import pionfit


def told_while(call):
    """The DataWarnings told while call() ran, and what it returned or raised."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            value, error = call(), None
        except pionfit.Error as e:
            value, error = None, str(e)
    return [str(w.message) for w in caught if w.category is pionfit.DataWarning], value, error


def without_forward(folder, tables):
    for path in glob.glob(os.path.join(folder, "FW_TaResults", "fw_036_8gev_*piminus")):
        for name in os.listdir(path):
            if name.startswith("Ta_OMEGA"):
                os.remove(os.path.join(path, name))


def without_map(folder, tables):
    os.remove(os.path.join(folder, "pimuProbMap.dat"))


def three_gev_alone(folder, tables):
    """A folder imported from the 3 GeV/c tables alone: the other six sets hold no bin."""
    names = sorted(glob.glob(os.path.join(tables, "proton_Ta_3.0GeV_*.dat")))
    shutil.rmtree(folder)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        pionfit.import_tables(names, folder)


# name: (what is done to the folder, the data set asked for, whether the module leaves
# that set out)
CASES = {
    "forward": (without_forward, (8, "minus"), True),
    "map": (without_map, (8, "minus"), False),
    "no bins": (three_gev_alone, (5, "plus"), True),
}


@pytest.mark.parametrize("case", CASES)
def test_missing(scratch, tables, run, case):
    change, (momentum, charge), left_out = CASES[case]
    change(str(scratch), tables)
    report = run(scratch, "report", "--json")
    told, folder, error = told_while(lambda: pionfit.DataFolder(scratch))
    assert error is None
    sets = {(d.momentum, d.charge) for d in folder.datasets()}
    shown = {(s["momentum"], s["charge"]) for s in report.json()["datasets"]
             if s["chisquare"]["total"] is not None}
    assert sets == shown and ((momentum, charge) in sets) != left_out
    fit = run(scratch, "fit", "--momentum", str(momentum), "--charge", charge, "--method",
              "newton", "--json")
    if left_out:
        # Said once when the folder was read: the program's words for every set it
        # leaves out, and for a set without a bin the words of fit with "left out".
        assert [t for t in told if "has no bins" not in t] == report.warnings()
        assert all(t.endswith(": the data set is left out") for t in told) and told
        again, _, error = told_while(lambda: folder.dataset(momentum=momentum, charge=charge))
        assert again == [] and error == fit.error()
        return
    # The map: told when the yields first look for it, then every yield is None.
    assert told == []
    d = folder.dataset(momentum=momentum, charge=charge)
    told, yields, _ = told_while(lambda: pionfit.yields(d))
    assert told == report.warnings() == fit.warnings()
    assert yields == {"data": None, "extended": None, "fit": None}
    told, result, _ = told_while(lambda: pionfit.fit(d))
    assert told == [] and result.fit_yield is None
    assert result.to_dict()["params"] == fit.json()["params"]


MISREAD = {  # file: (line index, what it becomes)
    "VeskTaLASdata.csv": (5, lambda line: b"x" + line),
    "FW_TaResults/fw_036_3gev_pr_Ta-rebin-fine-piplus/Ta_OMEGA_pos3gev_pr_Ta-rebin-fine-piplus.dat":
        (5, lambda line: b"x" + line),
    "pimuProbMap.dat": (3, lambda line: b"0.010 0.0040 7"),
}


@pytest.mark.parametrize("name", MISREAD)
@pytest.mark.parametrize("strict", [False, True])
def test_strict(scratch, run, name, strict):
    path = scratch / name
    lines = path.read_bytes().split(b"\n")
    index, change = MISREAD[name]
    lines[index] = change(lines[index])
    path.write_bytes(b"\n".join(lines))
    program = run(scratch, *(["--strict"] if strict else []), "report", "--json")

    def report():
        folder = pionfit.DataFolder(scratch, strict=strict)
        return [pionfit.yields(d) for d in folder.datasets()]
    told, yields, error = told_while(report)
    assert told == program.warnings() and told
    if program.status != 0:
        assert strict and error == program.error() and error.startswith("--strict: ")
    else:
        assert not strict and error is None
        assert yields == [s["yield"] for s in program.json()["datasets"]]
