"""One spelling of the parameters in every output: c1 ... c8, never c_1 ..., whatever
the options spelled (c_7 is taken on input), in the text, JSON, warnings and errors of
every command and in the module's dicts and reprs, on a copy of the sample. The
parameter files keep their own column header, so files written are not looked at."""
import json
import re
import warnings

import pytest

import pionfit

UNDERSCORED = re.compile(r"c_[0-9]")

# name: pionfit's arguments. Each case reaches a text that names parameters: tables,
# correlations, notes on held parameters and their --fix suggestion, a start moved
# into its limits, the options echoed, profile and contour columns, toys' rows.
COMMANDS = {
    "fit": ["fit", "--momentum", "3", "--charge", "plus", "--method", "newton", "--errors"],
    "fit json": ["fit", "--momentum", "3", "--charge", "plus", "--method", "newton", "--json"],
    "fit held, start moved": ["fit", "--momentum", "8", "--charge", "plus", "--method", "newton",
                              "--limit", "c_7=:0", "--errors", "--starts", "1"],
    "fit held json": ["fit", "--momentum", "8", "--charge", "plus", "--method", "newton",
                      "--limit", "c_7=:0", "--json", "--starts", "1"],
    "fit steepest": ["fit", "--momentum", "3", "--charge", "minus", "--iterations", "5"],
    "fit minos": ["fit", "--momentum", "12", "--charge", "plus", "--method", "newton",
                  "--fix", "c_3=5", "--minos"],
    "fit help": ["fit", "--help"],
    "all": ["fit", "--all", "--method", "newton", "--errors"],
    "all wide": ["fit", "--all", "--method", "newton", "--wide"],
    "all json": ["fit", "--all", "--method", "newton", "--json"],
    "global": ["fit", "--global", "--charge", "minus", "--limit", "c_7=:0", "--norm", "0.05"],
    "global json": ["fit", "--global", "--charge", "minus", "--limit", "c_7=:0", "--json"],
    "report": ["report"],
    "report json": ["report", "--json"],
    "profile": ["profile", "--momentum", "5", "--charge", "minus", "--param", "c_3",
                "--points", "4"],
    "profile json": ["profile", "--momentum", "5", "--charge", "minus", "--param", "c_3",
                     "--points", "4", "--json"],
    "profile limited": ["profile", "--momentum", "5", "--charge", "minus", "--param", "c_2",
                        "--limit", "c_2=0.9:0.95", "--points", "3"],
    "contour": ["contour", "--momentum", "12", "--charge", "minus", "--params", "c_2,c_3"],
    "contour json": ["contour", "--momentum", "12", "--charge", "minus", "--params", "c_2,c_3",
                     "--json"],
    "toys": ["toys", "--momentum", "8", "--charge", "plus", "--n", "8", "--threads", "2",
             "--quiet"],
    "toys json": ["toys", "--momentum", "8", "--charge", "plus", "--n", "8", "--threads", "2",
                  "--json"],
    "yield": ["yield", "--global", "--charge", "minus", "--momenta", "3:5:1", "--fix", "c_8=10"],
    "yield json": ["yield", "--global", "--charge", "plus", "--momenta", "3,12", "--json"],
}


@pytest.mark.parametrize("case", COMMANDS)
def test_every_command_spells_them_one_way(folders, run, case):
    r = run(folders["sample"], *COMMANDS[case])
    assert r.out, r.err
    assert re.search(r"\bc[1-8]\b", r.out + r.err), "no parameter named: the case shows nothing"
    assert not UNDERSCORED.search(r.out), r.out
    assert not UNDERSCORED.search(r.err), r.err


def texts(value):
    """Every string in a dict of the module, keys and values, and the repr of a result."""
    return json.dumps(value)


def test_the_module_spells_them_one_way(folders):
    data = pionfit.DataFolder(folders["sample"])
    one = data.dataset(momentum=8, charge="plus")
    minus = [data.dataset(momentum=p, charge="minus") for p in (3, 5, 8, 12)]
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always")
        fits = [pionfit.fit(one, limits={"c_7": (None, 0)}, starts=1),
                pionfit.fit(one, fix={"c_3": 5.0}, minos=True),
                pionfit.fit(minus, norm=0.05, limits={"c_7": (None, 0)})]
        outputs = [repr(f) for f in fits] + [texts(f.to_dict()) for f in fits]
        outputs += [texts(fits[1].profile("c_2", points=3)),
                    texts(fits[1].contour(["c_2", "c_4"], levels=[1])),
                    texts(fits[1].toys(8, threads=2)),
                    texts(fits[2].yields([3, 5]))]
    outputs += [str(w.message) for w in told]
    outputs += [pionfit.__doc__, pionfit.fit.__doc__, pionfit.FitResult.__doc__,
                pionfit.model.__doc__]
    assert any("c7" in w for w in outputs), "c7 held on its limit is named nowhere"
    for text in outputs:
        assert not UNDERSCORED.search(text), text
