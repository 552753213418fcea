"""Image archives: one row per image file, the work spread over Dask.

Each folder is one sequence, its image files in sorted order, and one task:
the task reads its files in that order, measures each and feeds it to a
capture decider, so the distance to the previous file and the capture
decision are the folder's own whatever the number of workers. Folders run
on the workers at once; a file that cannot be read becomes a row with its
error, and its folder's sequence goes on without it.
"""
import os
import sys

IMAGE_EXTENSIONS = (".png", ".jpg", ".jpeg", ".pgm", ".ppm")

STATISTICS = ["intensity_minimum", "intensity_mean", "intensity_maximum", "intensity_deviation",
              "gradient_minimum", "gradient_mean", "gradient_maximum", "gradient_deviation"]
COLUMNS = ["path", "width", "height", "blurred", "sharp_share", *STATISTICS, "distance", "steady", "decision",
           "captured", "error"]


def sequences(paths):
    """The folders' sequences under `paths`: {folder: [file, ...]} in sorted
    order. A folder contributes its image files and those of its subfolders
    (each subfolder a sequence of its own); a file given by name joins its
    folder's sequence whatever its extension."""
    groups = {}
    if isinstance(paths, (str, os.PathLike)):
        paths = [paths]
    for path in map(os.fspath, paths):
        if os.path.isdir(path):
            for folder, subfolders, names in os.walk(path):
                subfolders.sort()
                files = [os.path.join(folder, n) for n in names if n.lower().endswith(IMAGE_EXTENSIONS)]
                if files:
                    groups.setdefault(folder, set()).update(files)
        else:
            # A missing or unreadable file still gets its row, with the error.
            groups.setdefault(os.path.dirname(path) or ".", set()).add(path)
    return {folder: sorted(files, key=os.path.basename) for folder, files in sorted(groups.items())}


def analyze_sequence(files, threshold=None, steady_frames=None):
    """Rows of one folder's files, in order (what one task does)."""
    import folvex

    decider = folvex.CaptureDecider(threshold, steady_frames)
    rows = []
    previous = None  # the last readable file's signature and size
    for path in files:
        row = dict.fromkeys(COLUMNS)
        row["path"] = path
        try:
            luma = folvex.read_luma(path)
        except (OSError, ValueError) as error:
            row["error"] = str(error) or type(error).__name__
            rows.append(row)
            continue
        step = decider.next(luma)
        # Signatures of another size count another crop: no distance, as
        # the tool's scan gives none after a change of size.
        signature = folvex.signature(luma)
        if previous is not None and previous[1] == luma.shape:
            row["distance"] = folvex.signature_distance(signature, previous[0])
        previous = signature, luma.shape
        row.update(width=luma.shape[1], height=luma.shape[0], blurred=step.blurred, sharp_share=step.sharp_share,
                   steady=step.steady, decision=step.decision, captured=step.captured)
        row.update(zip(STATISTICS, folvex.statistics(luma)))
        rows.append(row)
    return rows


def frame(rows):
    import numpy as np
    import pandas as pd

    table = pd.DataFrame(rows, columns=COLUMNS)
    for column in ("width", "height", "distance", "steady"):
        table[column] = table[column].astype("Int64")
    for column in ("blurred", "captured"):
        table[column] = table[column].astype("boolean")
    # The library's values are single precision: kept so, they print as the
    # tool prints them.
    for column in ["sharp_share", *STATISTICS]:
        table[column] = table[column].astype(np.float32)
    table["error"] = table["error"].fillna("")
    return table


def analyze(paths, client=None, progress=None, threshold=None, steady_frames=None):
    groups = sequences(paths)
    total = sum(len(files) for files in groups.values())
    if progress is None:
        progress = sys.stderr.isatty()
    bar = None
    if progress:
        from tqdm import tqdm
        bar = tqdm(total=total, unit="file", file=sys.stderr)
    results = {}
    try:
        if client is None:
            for folder, files in groups.items():
                results[folder] = analyze_sequence(files, threshold, steady_frames)
                if bar is not None:
                    bar.update(len(files))
        else:
            from distributed import as_completed

            futures = {client.submit(analyze_sequence, files, threshold, steady_frames, pure=False): folder
                       for folder, files in groups.items()}
            for future in as_completed(futures):
                folder = futures[future]
                results[folder] = future.result()
                if bar is not None:
                    bar.update(len(groups[folder]))
    finally:
        if bar is not None:
            bar.close()
    return frame([row for folder in groups for row in results[folder]])


def write(table, out):
    """Writes the table as CSV, or Parquet for a .parquet name, through a
    temporary file beside it, so a failure leaves no partial file."""
    out = os.fspath(out)
    temporary = f"{out}.partial-{os.getpid()}"
    try:
        if out.lower().endswith(".parquet"):
            try:
                import pyarrow  # noqa: F401
            except ImportError:
                raise SystemExit("folvex: writing .parquet needs pyarrow (not installed); use .csv") from None
            table.to_parquet(temporary, index=False)
        else:
            table.to_csv(temporary, index=False)
        os.replace(temporary, out)
    finally:
        if os.path.exists(temporary):
            os.remove(temporary)
