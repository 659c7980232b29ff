"""python/examples/fit_and_plot.py as a user runs it: it fits and draws (only where
matplotlib is installed), by default the published tantalum data the build imported
(found by pionfit.published_folder()), or the data folder named."""
import os
import subprocess
import sys

import pytest

import pionfit

CASES = {  # name: (arguments, the first words printed)
    "published data": ([], "pionfit.FitResult(8 GeV/c pi-, newton: converged"),
    "sample": (["SAMPLE", "--momentum", "12", "--charge", "minus"],
               "pionfit.FitResult(12 GeV/c pi-, newton: converged"),
}


@pytest.mark.parametrize("case", CASES)
def test_fit_and_plot(tmp_path, sample, published, case):
    pytest.importorskip("matplotlib")
    args, first = CASES[case]
    script = os.path.join(os.path.dirname(__file__), "..", "..", "python", "examples",
                          "fit_and_plot.py")
    picture = tmp_path / "fit.png"
    done = subprocess.run([sys.executable, script, *[sample if a == "SAMPLE" else a for a in args],
                           "--output", str(picture)], capture_output=True, text=True,
                          cwd=tmp_path, timeout=120,
                          env=dict(os.environ, PYTHONPATH=os.path.dirname(pionfit.__file__)))
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith(first)
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n" and picture.stat().st_size > 20000
    if not args:
        assert os.path.samefile(pionfit.published_folder(), published)
