"""Archives: rows equal the tool's analyze and scan, in this process, on a
local Dask cluster of two worker processes, and through the command."""
import shutil
import subprocess
import sys

import numpy as np
import pandas as pd
import pytest

import folvex

import imagefiles


@pytest.fixture(scope="module")
def archive(tmp_path_factory, sample_files):
    """The sample sequence in one folder; generated colour and grey PNGs, a
    JPEG and a corrupt file in another, with a nested folder of its own."""
    root = tmp_path_factory.mktemp("archive")
    sequence = root / "sequence"
    sequence.mkdir()
    for path in sample_files:
        shutil.copy(path, sequence)
    generated = root / "generated"
    (generated / "nested").mkdir(parents=True)
    rng = np.random.default_rng(11)
    page = imagefiles.page(rng, 300, 400, 3, 255)
    (generated / "a-colour.png").write_bytes(imagefiles.png(page, 8, 2))
    (generated / "b-grey.png").write_bytes(imagefiles.png(page[..., :1], 8, 0))
    (generated / "c-photo.jpg").write_bytes(imagefiles.jpeg(page.astype(np.uint8)))
    (generated / "d-corrupt.png").write_bytes(imagefiles.png(page, 8, 2)[:500])
    (generated / "e-grey16.png").write_bytes(imagefiles.png(imagefiles.page(rng, 301, 403, 1, 65535), 16, 0))
    (generated / "notes.txt").write_text("not an image\n")
    (generated / "nested" / "f-grey.pgm").write_bytes(imagefiles.netpbm(page[..., :1], 255))
    return root


def expected_rows(archive, tool):
    """The tool's rows: analyze and scan of each folder's readable files."""
    rows = {}
    for folder in ("generated", "generated/nested", "sequence"):
        files = sorted(p for p in (archive / folder).iterdir() if p.suffix in (".png", ".jpg", ".pgm"))
        readable = [p for p in files if p.name != "d-corrupt.png"]
        analyzed = tool.json("analyze", *readable)
        scanned = tool.json("scan", *readable)["frames"]
        previous = None
        for path, a, s in zip(readable, analyzed, scanned):
            # The distance to the previous file, from the tool's signatures.
            same_size = previous is not None and (previous["width"], previous["height"]) == (a["width"], a["height"])
            distance = folvex.signature_distance(a["signature"], previous["signature"]) if same_size else None
            rows[str(path)] = (a, s, distance)
            previous = a
    return rows


def check(table, archive, tool):
    expected = expected_rows(archive, tool)
    assert list(table.columns) == folvex._archive.COLUMNS
    corrupt = str(archive / "generated" / "d-corrupt.png")
    assert sorted(table["path"]) == sorted([*expected, corrupt])
    assert list(table["path"]) == sorted(table["path"], key=lambda p: (p.rsplit("/", 1)[0], p))
    for row in table.itertuples(index=False):
        if row.path == corrupt:
            assert "d-corrupt.png" in row.error and "truncated" in row.error
            assert pd.isna(row.width) and pd.isna(row.decision) and pd.isna(row.sharp_share)
            continue
        analyzed, scanned, expected_distance = expected[row.path]
        assert row.error == ""
        assert (row.width, row.height, bool(row.blurred)) == (analyzed["width"], analyzed["height"], analyzed["blurred"])
        assert np.float32(row.sharp_share) == np.float32(analyzed["sharpness"]["averageShare"])
        for name in folvex._archive.STATISTICS:
            part, field = name.split("_")
            assert np.float32(getattr(row, name)) == np.float32(analyzed["statistics"][part][field]), (row.path, name)
        distance = None if pd.isna(row.distance) else int(row.distance)
        assert distance == expected_distance, row.path
        assert (int(row.steady), row.decision, bool(row.captured)) == (
            scanned["steadyFrames"], scanned["decision"], scanned["captured"]), row.path


def test_in_process(archive, tool):
    check(folvex.analyze([archive], progress=False), archive, tool)


def test_local_cluster_of_two_workers(archive, tool):
    from distributed import Client, LocalCluster

    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        table = folvex.analyze([archive / "sequence", archive / "generated"], client=client, progress=False)
    check(table, archive, tool)
    pd.testing.assert_frame_equal(table, folvex.analyze([archive], progress=False))


def test_command_writes_the_rows(archive, tool, tmp_path):
    out = tmp_path / "rows.csv"
    result = subprocess.run([sys.executable, "-m", "folvex", "analyze", str(archive), "--local-workers", "2",
                             "--out", str(out)], capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    assert "21 files (1 unreadable)" in result.stderr
    table = pd.read_csv(out, keep_default_na=False, na_values={c: [""] for c in folvex._archive.COLUMNS if c != "error"})
    check(table, archive, tool)


def test_explicit_files_missing_ones_too(archive, tmp_path):
    one, missing = archive / "sequence" / "05-steady.jpg", tmp_path / "missing.png"
    table = folvex.analyze([one, missing], progress=False)
    rows = table.set_index("path")
    assert sorted(rows.index) == sorted([str(one), str(missing)])
    assert "No such file" in rows["error"][str(missing)]
    # A folder's first frame: nothing to compare with, so not yet settled.
    assert rows["decision"][str(one)] == "not settled" and pd.isna(rows["distance"][str(one)])
    assert rows["error"][str(one)] == ""


@pytest.mark.parametrize("args,words", [
    (["analyze", "--out", "x.csv"], "PATH"),
    (["analyze", "empty", "--out", "x.csv", "--in-process"], "no image files under empty"),
    (["analyze", ".", "--out", "x.csv", "--local-workers", "0"], "--local-workers must be at least 1"),
    (["analyze", ".", "--out", "x.csv", "--local-workers", "2", "--scheduler", "tcp://127.0.0.1:1"], "not allowed"),
])
def test_command_refuses_bad_arguments(args, words, tmp_path):
    (tmp_path / "empty").mkdir()
    result = subprocess.run([sys.executable, "-m", "folvex", *args], capture_output=True, text=True, cwd=tmp_path)
    assert result.returncode != 0
    assert words in result.stderr
    assert not (tmp_path / "x.csv").exists()
