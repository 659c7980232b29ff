"""pionfit.import_tables against pionfit import: the same options make the same folder,
byte for byte (the record IMPORT.txt included), with the same warnings and summary,
and the same refusal with nothing written."""
import os
import shutil
import subprocess
import warnings

import pytest

import pionfit

# A forward table of 8 GeV/c pi+ whose second row has no error: one warning.
FLAGGED = "0.05 0.1\n2\n0.5 1 0.87 0.12\n1 1.5 0 0\n"
# The same table without a name that tells its beam momentum, charge and region.
PLAIN = "0.05 0.1\n1\n0.5 1 0.87 0.12\n"


def tree(folder):
    """Every file under folder: its path relative to folder -> its bytes."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def program_import(program, args, cwd):
    done = subprocess.run([program, *args], capture_output=True, text=True, cwd=cwd,
                          stdin=subprocess.DEVNULL, timeout=120)
    prefix = "pionfit: warning: "
    told = [line[len(prefix):] for line in done.stderr.splitlines() if line.startswith(prefix)]
    return done, told


def module_import(files, out, **options):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            result, error = pionfit.import_tables(files, out, **options), None
        except pionfit.Error as e:
            result, error = None, str(e)
    told = [str(w.message) for w in caught if w.category is pionfit.DataWarning]
    return result, error, told


# name: (tables to write, or None for the published ones; module options; the program's
# options; whether the folder is there already, written by an import)
CASES = {
    "published": (None, {}, [], False),
    "lost zeros": (None, {"assume_lost_zero": True}, ["--assume-lost-zero"], False),
    "replaced": ({"proton_Ta_8GeV_piplus_FW.dat": FLAGGED}, {"force": True}, ["--force"], True),
    "overrides": ({"table.dat": PLAIN},
                  {"momentum": 8, "charge": "minus", "region": "forward", "unit": "ub/sr"},
                  ["--momentum", "8", "--charge", "minus", "--region", "forward", "--unit",
                   "ub/sr"], False),
    "map named": ({"proton_Ta_8GeV_piplus_FW.dat": PLAIN}, {"probmap": "map.dat"},
                  ["--probmap", "map.dat"], False),
    "strict": ({"proton_Ta_8GeV_piplus_FW.dat": FLAGGED}, {"strict": True}, ["--strict"], False),
    "folder in the way": ({"proton_Ta_8GeV_piplus_FW.dat": PLAIN}, {}, [], True),
}


def tables_in(work, written, tables, sample):
    """A working folder holding the tables (written, or the published ones) and a copy
    of the probability map, map.dat; the tables' names, sorted."""
    if written is None:
        shutil.copytree(tables, work)
    else:
        work.mkdir()
        for name, text in written.items():
            (work / name).write_text(text)
    shutil.copy(os.path.join(sample, "pimuProbMap.dat"), work / "map.dat")
    return sorted(name for name in os.listdir(work) if name.endswith(".dat") and name != "map.dat")


@pytest.mark.parametrize("case", CASES)
def test_the_folder_of_pionfit_import(tmp_path, monkeypatch, program, sample, tables, case):
    written, options, args, there = CASES[case]
    # Each import in a working folder of its own, with the same relative names, so
    # that the record and the messages of both name the same paths.
    by_program, by_module = tmp_path / "program", tmp_path / "module"
    for work in (by_program, by_module):
        names = tables_in(work, written, tables, sample)
        if there:  # a folder an earlier import wrote (without force: in the way)
            done, _ = program_import(program, ["import", "--out", "folder", *names], work)
            assert done.returncode == 0, done.stderr
            (work / "folder" / "stale").write_text("from before\n")
    before = tree(by_module / "folder") if there else None

    done, program_told = program_import(program, ["import", "--out", "folder", *args, *names],
                                        by_program)
    monkeypatch.chdir(by_module)
    result, error, told = module_import(names, "folder", **options)
    assert told == program_told
    if done.returncode != 0:
        assert error == done.stderr.splitlines()[-1][len("pionfit: "):]
        # Nothing written: a folder that was there is as it was.
        assert (tree("folder") == before) if there else not os.path.exists("folder")
        return
    assert error is None
    assert result["warnings"] == program_told
    assert done.stdout == f"folder: {result['summary']}\n"
    mine, theirs = tree(by_module / "folder"), tree(by_program / "folder")
    assert sorted(mine) == sorted(theirs) and "IMPORT.txt" in mine
    for name, data in theirs.items():
        assert mine[name] == data, name


@pytest.mark.parametrize("call, error", [
    (lambda: pionfit.import_tables(3, "out"), TypeError),
    (lambda: pionfit.import_tables([], "out"), ValueError),
    (lambda: pionfit.import_tables(["a.dat"], None), TypeError),
    (lambda: pionfit.import_tables(["a.dat"], ""), ValueError),
    (lambda: pionfit.import_tables(["a.dat"], "out", charge="up"), ValueError),
    (lambda: pionfit.import_tables(["a.dat"], "out", region=1), TypeError),
    (lambda: pionfit.import_tables(["a.dat"], "out", unit="furlong"), ValueError),
    (lambda: pionfit.import_tables(["a.dat"], "out", momentum="8"), TypeError),
    (lambda: pionfit.import_tables(["a.dat"], "out", momentum=float("nan")), ValueError),
    (lambda: pionfit.import_tables(["a.dat"], "o\0ut"), ValueError),
    (lambda: pionfit.import_tables(["a\0.dat"], "out"), ValueError),
])
def test_arguments(tmp_path, monkeypatch, call, error):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(error):
        call()
    assert not os.path.exists("out")


@pytest.mark.parametrize("out", ["victim/missing/..", "link", "link/", "victim/sub/.."])
def test_force_replaces_only_a_folder_an_import_wrote(tmp_path, monkeypatch, sample, out):
    """The folder is checked under the name it is replaced by: ".." past a missing
    folder or a link reach a folder no import wrote, which keeps every file."""
    monkeypatch.chdir(tmp_path)
    os.makedirs("victim/sub")
    with open("victim/thesis.tex", "w") as f:
        f.write("years of work\n")
    os.symlink("victim", "link")
    with open("proton_Ta_8GeV_piplus_FW.dat", "w") as f:
        f.write(PLAIN)
    shutil.copy(os.path.join(sample, "pimuProbMap.dat"), "map.dat")
    before, there = tree("victim"), sorted(os.listdir("."))
    _, error, _ = module_import(["proton_Ta_8GeV_piplus_FW.dat"], out, force=True,
                                probmap="map.dat")
    assert error == (f"{out} ({os.path.realpath('victim')}): exists and holds no IMPORT.txt, "
                     "so no import wrote it; not replaced even with --force (nothing written)")
    assert tree("victim") == before and os.path.isdir("victim/sub")
    assert sorted(os.listdir(".")) == there
