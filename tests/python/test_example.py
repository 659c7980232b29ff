"""python/examples/fit_and_plot.py as a user runs it: it fits and draws (only where
matplotlib is installed)."""
import os
import subprocess
import sys

import pytest

import pionfit


def test_fit_and_plot(tmp_path, sample):
    pytest.importorskip("matplotlib")
    script = os.path.join(os.path.dirname(__file__), "..", "..", "python", "examples",
                          "fit_and_plot.py")
    picture = tmp_path / "fit.png"
    done = subprocess.run([sys.executable, script, sample, "--momentum", "12", "--charge",
                           "minus", "--output", str(picture)], capture_output=True, text=True,
                          cwd=tmp_path, timeout=120,
                          env=dict(os.environ, PYTHONPATH=os.path.dirname(pionfit.__file__)))
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("pionfit.FitResult(12 GeV/c pi-, newton: converged")
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n" and picture.stat().st_size > 20000
