#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times --animate over a season of twenty years: 240 monthly 9 km products
at 1280 x 720, into a GIF and a WebM, and splits one frame's time into
reading, drawing and encoding (bench_animate).

The 240 products are twelve monthly variants of the raw float demo product
(every valid cell scaled by a seasonal factor, so that consecutive frames
differ as a bloom's would), each hard-linked under the names of its month in
twenty years: 240 files to read, 450 MB of distinct cells in the page cache.

    animate_sequence.py BUILD_DIR WORK_DIR RAW_9KM_FLOAT_PRODUCT [--runs N]
"""
import argparse
import datetime
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile

import numpy

# The one timing of a whole command, as the main table takes it.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import run  # noqa: E402

HEADER_BYTES = 2502  # where the raw layout's cells start
YEARS = 20


def month_name(year, month):
    first = datetime.date(year, month, 1)
    following = datetime.date(year + month // 12, month % 12 + 1, 1)
    last = following - datetime.timedelta(days=1)
    return "A%d%03d%d%03d.L3m_MO_CHL_chlor_a_9km" % (first.year, first.timetuple().tm_yday,
                                                      last.year, last.timetuple().tm_yday)


def make_sequence(raw, work):
    folder = os.path.join(work, "animate-240")
    variants = os.path.join(work, "animate-variants")
    os.makedirs(folder, exist_ok=True)
    os.makedirs(variants, exist_ok=True)
    with open(raw, "rb") as f:
        header = f.read(HEADER_BYTES)
    cells = numpy.fromfile(raw, dtype=">f4", offset=HEADER_BYTES)
    for month in range(1, 13):
        variant = os.path.join(variants, "month-%02d" % month)
        if not os.path.exists(variant):
            factor = 1.0 + 0.8 * math.sin(2 * math.pi * (month - 3) / 12)
            scaled = numpy.where(numpy.isfinite(cells) & (cells > 0), cells * factor, cells).astype(">f4")
            with open(variant + ".part", "wb") as out:
                out.write(header)
                scaled.tofile(out)
            os.replace(variant + ".part", variant)
        for year in range(2003, 2003 + YEARS):
            path = os.path.join(folder, month_name(year, month))
            if not os.path.exists(path):
                os.link(variant, path)
    return folder


def frame_split(build, product, runs):
    """Median milliseconds of one frame's reading, drawing and encodings."""
    with tempfile.TemporaryDirectory() as folder:
        report = os.path.join(folder, "report.json")
        subprocess.run([os.path.join(build, "bin", "bench_animate"), "--benchmark_repetitions=%d" % runs,
                        "--benchmark_format=json", "--benchmark_out=" + report],
                       env=dict(os.environ, QUORIN_BENCH_PRODUCT=product), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(report) as f:
            results = [b for b in json.load(f)["benchmarks"] if b.get("run_type") == "iteration"]
    split = {}
    for b in results:
        split.setdefault(b["run_name"].split("/")[0].replace("BM_", ""), []).append(b["real_time"])
    return {name: statistics.median(times) for name, times in split.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("work")
    parser.add_argument("raw")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    quorin = os.path.join(args.build, "bin", "quorin")
    folder = make_sequence(args.raw, args.work)
    frames = len(os.listdir(folder))
    print("| --animate of %d 9 km products, 1280x720 | median s | s per frame | peak MB |" % frames)
    print("|---|---|---|---|")
    for extension in ("gif", "webm"):
        out = os.path.join(args.work, "animate-240." + extension)
        walls, peaks = [], []
        for _ in range(args.runs):
            wall, peak = run([quorin, "--animate", out, folder])
            walls.append(wall)
            peaks.append(peak)
        wall = statistics.median(walls)
        print("| %s | %.1f | %.3f | %.0f |" % (extension, wall, wall / frames, max(peaks) / 1024))
    print()
    split = frame_split(args.build, os.path.join(folder, month_name(2003, 1)), args.runs)
    print("| one frame | median ms |")
    print("|---|---|")
    for name in ("ReadProduct", "DrawFrame", "EncodeGif", "EncodeWebM", "EncodeMp4"):
        if name in split:
            print("| %s | %.1f |" % (name, split[name]))


if __name__ == "__main__":
    main()
