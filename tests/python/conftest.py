"""Fixtures of the pionfit module's tests: the pionfit program and the generated
sample data folder of the build, the published tables and the folder the build
imported from them, named by the environment CTest gives (PIONFIT, the program;
PIONFIT_SAMPLE, the sample; PIONFIT_TABLES, the tables; PIONFIT_PUBLISHED, their
folder), and a private copy of the sample for a test that changes files in it."""
import json
import os
import shutil
import subprocess
import warnings

import pytest


def _need(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run the tests through ctest, or set it by hand")
    return value


@pytest.fixture(scope="session")
def program():
    return _need("PIONFIT")


@pytest.fixture(scope="session")
def sample():
    return _need("PIONFIT_SAMPLE")


@pytest.fixture(scope="session")
def tables():
    """The folder of the published tantalum tables (the sources of published)."""
    return _need("PIONFIT_TABLES")


@pytest.fixture(scope="session")
def published():
    """The build's data folder imported from them."""
    return _need("PIONFIT_PUBLISHED")


@pytest.fixture(scope="module")
def folders(tmp_path_factory, sample, published):
    """Private copies of the sample and of the published folder, by name ("sample",
    "published"), for the tests of one file."""
    root = tmp_path_factory.mktemp("folders")
    out = {}
    for name, path in (("sample", sample), ("published", published)):
        shutil.copytree(path, root / name)
        out[name] = str(root / name)
    return out


@pytest.fixture
def scratch(tmp_path, sample):
    """A private copy of the sample folder."""
    copy = tmp_path / "data"
    shutil.copytree(sample, copy)
    return copy


class Run:
    def __init__(self, completed):
        self.status = completed.returncode
        self.out = completed.stdout
        self.err = completed.stderr

    def json(self):
        assert self.status == 0, self.err
        return json.loads(self.out)

    def warnings(self):
        """The warning lines on standard error, without the program's prefix."""
        prefix = "pionfit: warning: "
        return [line[len(prefix):] for line in self.err.splitlines() if line.startswith(prefix)]

    def error(self):
        """The last line on standard error (the failure), without the prefix."""
        line = self.err.splitlines()[-1]
        assert line.startswith("pionfit: ") and not line.startswith("pionfit: warning: "), self.err
        return line[len("pionfit: "):]


@pytest.fixture(scope="session")
def run(program):
    """run(data, *args): the pionfit program on a data folder."""
    def runner(data, *args):
        completed = subprocess.run([program, "--data", str(data), *args], capture_output=True,
                                   text=True, stdin=subprocess.DEVNULL, timeout=120)
        return Run(completed)
    return runner


@pytest.fixture(scope="session")
def report(run, sample):
    """pionfit report --json on the sample, by data set (momentum, charge)."""
    return {(s["momentum"], s["charge"]): s for s in run(sample, "report", "--json").json()["datasets"]}


@pytest.fixture(scope="session")
def warned():
    """warned(call): the value of call() and the texts of the pionfit.FitWarnings it told."""
    import pionfit  # here: the other fixtures serve tests without the module too

    def runner(call):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            value = call()
        return value, [str(w.message) for w in caught if w.category is pionfit.FitWarning]
    return runner
