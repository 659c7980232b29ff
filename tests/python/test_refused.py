"""Every input replaced by something that is no ordinary file (a named pipe, the
device /dev/zero, a folder) or misread: the module names it in the program's words
(a pionfit.DataWarning when it goes on without it, pionfit.Error when it cannot),
never hangs, and otherwise gives the program's numbers."""
import json
import os
import warnings

import pytest

import pionfit

FINE = "FW_TaResults/fw_036_3gev_pr_Ta-rebin-fine-piplus"
INPUTS = {
    "las": "VeskTaLASdata.csv",
    "forward": f"{FINE}/Ta_OMEGA_pos3gev_pr_Ta-rebin-fine-piplus.dat",
    "params": f"{FINE}/SWpar_Ta_OMEGA_3gev_pr_Ta-fine-piplus.dat",
    "probmap": "pimuProbMap.dat",
    "covariance": f"{FINE}/total-cov_OMEGA.txt",
}


# A line of each text input that its reader names when it does not match the format
# (the parameter file's reader has no such words: a parameter file that does not
# match is passed over in silence, as by the programs).
MISREAD = {  # input: (line index, what it becomes)
    "las": (5, lambda line: b"x" + line),
    "forward": (5, lambda line: b"x" + line),
    "probmap": (3, lambda line: b"0.010 0.0040 7"),
    "covariance": (0, lambda line: b"x" + line),
}


def replace(path, stand, name):
    if stand == "misread":
        lines = path.read_bytes().split(b"\n")
        index, change = MISREAD[name]
        lines[index] = change(lines[index])
        path.write_bytes(b"\n".join(lines))
        return
    os.remove(path)
    if stand == "fifo":
        os.mkfifo(path)
    elif stand == "zero":
        os.symlink("/dev/zero", path)
    else:
        os.mkdir(path)


def module_report(data):
    """What pionfit report shows, through the module."""
    folder = pionfit.DataFolder(data)
    sets = []
    for d in folder.datasets():
        entry = {"momentum": d.momentum, "charge": d.charge, "yield": pionfit.yields(d)}
        entry["params"] = None if d.params is None else list(d.params)
        if d.params is not None:
            entry["chisquare"] = {part: pionfit.chisquare(d, part=part).value
                                  for part in ("las", "forward", "total")}
        sets.append(entry)
    return folder, sets


def module_fit(data):
    """What pionfit fit --method newton --correlated of 3 GeV/c pi+ shows."""
    folder = pionfit.DataFolder(data)
    return folder, pionfit.fit(folder.dataset(momentum=3, charge="plus"),
                               correlated=True).to_dict()


COMMANDS = {
    "report": (["report", "--json"], module_report),
    "fit": (["fit", "--momentum", "3", "--charge", "plus", "--method", "newton", "--correlated",
             "--json"], module_fit),
}


def compare(program_json, mine, command):
    if command == "fit":
        for key, value in program_json.items():
            assert mine[key] == value, key
        return
    for expected, got in zip(program_json["datasets"], mine, strict=True):
        for key, value in got.items():
            assert expected[key] == value, key


@pytest.mark.parametrize("command", COMMANDS)
@pytest.mark.parametrize("stand", ["fifo", "zero", "folder", "misread"])
@pytest.mark.parametrize("name", INPUTS)
def test_inputs_told_as_the_program_tells_them(scratch, run, command, stand, name):
    if stand == "misread" and name not in MISREAD:
        pytest.skip("no words for it")
    replace(scratch / INPUTS[name], stand, name)
    args, through_module = COMMANDS[command]
    program = run(scratch, *args)
    folder = None
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always")
        try:
            folder, mine = through_module(str(scratch))
            error = None
        except pionfit.Error as e:
            error = str(e)
    data_warnings = [str(w.message) for w in told if w.category is pionfit.DataWarning]
    assert sorted(data_warnings) == sorted(program.warnings())
    if folder is not None:
        assert folder.warnings == data_warnings
    if program.status != 0:
        assert error == program.error()
    else:
        assert error is None
        compare(json.loads(program.out), mine, command)
    # Something was told or refused for every input the command reads.
    if not (command == "report" and name == "covariance"):
        assert data_warnings or error


def test_covariance_of_a_data_set(sample, run):
    folder = pionfit.DataFolder(sample)
    v = folder.dataset(momentum=3, charge="plus").covariance
    assert v.shape == (120, 120) and (v == v.T).all()
    # In the bins' unit, a millionth of the file's: the forward error squared.
    bins = folder.dataset(momentum=3, charge="plus").bins
    forward = bins[bins["region"] == "forward"]
    assert v.diagonal() == pytest.approx(forward["error"] ** 2, rel=1e-3)


@pytest.mark.parametrize("stand", ["fifo", "zero", "file", "missing"])
def test_a_folder_that_is_none(tmp_path, run, stand):
    path = tmp_path / "data"
    if stand == "fifo":
        os.mkfifo(path)
    elif stand == "zero":
        path = "/dev/zero"
    elif stand == "file":
        path.write_text("no folder\n")
    program = run(path, "report")
    assert program.status == 1
    with pytest.raises(pionfit.Error) as caught:
        pionfit.DataFolder(os.fsencode(path))
    assert str(caught.value) == program.error()
