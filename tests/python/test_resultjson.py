"""The module's to_dict() against pionfit's --json, key for key in the same order, on a
copy of the sample and of the published folder: a fit of one set (each method, bounded,
fixed, with profile intervals), every set, and global fits. The dict may add keys of
its own after the command's."""
import json
import warnings

import pytest

import pionfit


def program_json(run, folder, *args):
    """The command's JSON, whether or not its fit converged."""
    result = run(folder, "fit", *args, "--json")
    assert result.out, result.err
    return json.loads(result.out)


def module_dict(data, **kwargs):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return pionfit.fit(data, **kwargs).to_dict()


def leads_with(mine, program):
    """The dict begins with the command's keys, in its order, with its values."""
    assert list(mine.items())[:len(program)] == list(program.items())


# name: (pionfit fit's arguments, the data set (momentum, charge), the module's keywords)
ONE = {
    "newton": (["--method", "newton"], (8, "plus"), {}),
    "steepest": (["--iterations", "20", "--errors"], (3, "minus"),
                 {"method": "steepest", "iterations": 20}),
    "profile intervals": (["--method", "newton", "--minos"], (12, "plus"), {"minos": True}),
    "physical limits": (["--method", "newton", "--limits", "physical"], (3, "plus"),
                        {"limits": "physical"}),
    "fix and limit": (["--method", "newton", "--fix", "c_3=5", "--limit", "c7=0:1"],
                      (8, "minus"), {"fix": {"c3": 5.0}, "limits": {"c7": (0, 1)}}),
}

# name: (pionfit fit --global's arguments, the charge, the module's keywords)
GLOBAL = {
    "plain": ([], "plus", {}),
    "norm, physical limits": (["--norm", "0.05", "--limits", "physical"], "minus",
                              {"norm": 0.05, "limits": "physical"}),
    "profile intervals": (["--norm", "0.05", "--minos"], "plus", {"norm": 0.05, "minos": True}),
}


@pytest.mark.parametrize("name", ["sample", "published"])
@pytest.mark.parametrize("case", ONE)
def test_one_set(folders, run, name, case):
    args, (momentum, charge), kwargs = ONE[case]
    program = program_json(run, folders[name], "--momentum", str(momentum), "--charge", charge,
                           *args)
    data = pionfit.DataFolder(folders[name]).dataset(momentum=momentum, charge=charge)
    leads_with(module_dict(data, **kwargs), program)


@pytest.mark.parametrize("name", ["sample", "published"])
def test_every_set(folders, run, name):
    fits = program_json(run, folders[name], "--all", "--method", "newton")["fits"]
    assert len(fits) == 8
    folder = pionfit.DataFolder(folders[name])
    for program in fits:
        data = folder.dataset(momentum=program["momentum"], charge=program["charge"])
        leads_with(module_dict(data), program)


@pytest.mark.parametrize("name", ["sample", "published"])
@pytest.mark.parametrize("case", GLOBAL)
def test_global(folders, run, name, case):
    args, charge, kwargs = GLOBAL[case]
    program = program_json(run, folders[name], "--global", "--charge", charge, *args)
    folder = pionfit.DataFolder(folders[name])
    data = [folder.dataset(momentum=p, charge=charge) for p in (3, 5, 8, 12)]
    mine = module_dict(data, **kwargs)
    leads_with(mine, program)
    assert mine["global"] is True and len(mine["sets"]) == 4
