"""python3 -m folvex analyze PATH... --out FILE.csv

One row per image file under the PATHs (files or folders), computed on a
Dask cluster: a LocalCluster of --local-workers processes on this machine
(default: one per CPU), or the existing cluster at --scheduler
tcp://HOST:PORT, whose workers need this package installed and the files
at the same paths.
"""
import argparse
import os
import sys
import time

from . import __version__
from ._archive import analyze, sequences, write


def parser():
    top = argparse.ArgumentParser(prog="python3 -m folvex", description=__doc__.split("\n\n")[0])
    top.add_argument("--version", action="version", version=f"folvex {__version__}")
    commands = top.add_subparsers(dest="command", required=True)
    command = commands.add_parser(
        "analyze", help="measure every image file of an archive and decide each folder's captures",
        description="One row per image file: size, blur verdict, sharp share, the eight statistics, the signature "
                    "distance to the previous file of its folder and the folder's capture decision.")
    command.add_argument("paths", nargs="+", metavar="PATH", help="image files or folders (searched recursively)")
    command.add_argument("--out", required=True, metavar="FILE", help="the table: .csv, or .parquet with pyarrow")
    where = command.add_mutually_exclusive_group()
    where.add_argument("--local-workers", type=int, metavar="N",
                       help="worker processes of a local cluster (default: one per CPU)")
    where.add_argument("--scheduler", metavar="tcp://HOST:PORT", help="an existing Dask scheduler")
    where.add_argument("--in-process", action="store_true", help="no cluster: work in this process")
    command.add_argument("--threshold", type=int, metavar="D", help="capture: still within this distance (5)")
    command.add_argument("--steady", type=int, metavar="N", help="capture: frames in a row within it (2)")
    command.add_argument("--progress", action=argparse.BooleanOptionalAction, default=None,
                         help="a bar of files done (default: when standard error is a terminal)")
    return top


def run(args):
    if args.local_workers is not None and args.local_workers < 1:
        raise SystemExit("folvex: --local-workers must be at least 1")
    if not sequences(args.paths):
        raise SystemExit("folvex: no image files under " + " ".join(args.paths))
    options = dict(progress=args.progress, threshold=args.threshold, steady_frames=args.steady)
    began = time.monotonic()
    if args.in_process:
        table = analyze(args.paths, **options)
    elif args.scheduler:
        from distributed import Client

        with Client(args.scheduler) as client:
            table = analyze(args.paths, client=client, **options)
    else:
        from distributed import Client, LocalCluster

        workers = args.local_workers or os.cpu_count() or 1
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
                Client(cluster) as client:
            table = analyze(args.paths, client=client, **options)
    write(table, args.out)
    errors = int((table["error"] != "").sum())
    print(f"{len(table)} files ({errors} unreadable) in {time.monotonic() - began:.1f} s; wrote {args.out}",
          file=sys.stderr)
    return 0


def main(argv=None):
    args = parser().parse_args(argv)
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
