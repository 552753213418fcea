"""Fixtures of the package's tests: the repository's sample sequence and the
folvex tool built from the same sources, whose outputs the package must equal."""
import json
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

REPO = Path(os.environ.get("FOLVEX_REPO", Path(__file__).resolve().parents[2]))
SAMPLES = REPO / "samples" / "sequence"


class Tool:
    def __init__(self, path):
        self.path = path

    def run(self, *args):
        result = subprocess.run([str(self.path), *map(str, args)], capture_output=True, text=True)
        if result.returncode != 0:
            raise AssertionError(f"folvex {' '.join(map(str, args))}: {result.stderr.strip()}")
        return result.stdout

    def json(self, *args):
        return json.loads(self.run(*args, "--json"))

    def luma(self, path, scratch):
        """The luma bytes the tool reads from an image file (its factor-1
        downsampling, a plain copy, written as PGM)."""
        out = Path(scratch) / (Path(path).name + ".luma.pgm")
        self.run("downsample", path, 1, out)
        return read_pgm(out)


def read_pgm(path):
    data = Path(path).read_bytes()
    fields = data.split(maxsplit=4)
    assert fields[0] == b"P5" and fields[3] == b"255", path
    width, height = int(fields[1]), int(fields[2])
    return np.frombuffer(data[-width * height:], dtype=np.uint8).reshape(height, width)


@pytest.fixture(scope="session")
def tool():
    path = Path(os.environ.get("FOLVEX_TOOL", REPO / "build" / "host" / "tools" / "folvex" / "folvex"))
    if not path.is_file():
        pytest.fail(f"the folvex tool is not built at {path} (cmake --build --preset host --target folvex)")
    return Tool(path)


@pytest.fixture(scope="session")
def sample_files():
    files = sorted(SAMPLES.glob("*.jpg"))
    assert len(files) == 15, SAMPLES
    return files


@pytest.fixture
def rng():
    return np.random.default_rng(20270103)
