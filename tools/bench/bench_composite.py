#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times quorin --composite --method mean over a folder of 4 km raw float
products against numpy doing the same sums and python3-netCDF4 writing the
same file (composite_numpy.py), side by side (A B A B ..., medians and the
median of the pairwise ratios), with the peak resident memory of both: the
composite holds one product at a time, so its peak should not grow with
the number of products. The products are one demo product under as many
dated names (hard links), in WORK_DIR/composite.

    bench_composite.py BUILD_DIR WORK_DIR [--runs N] [--products N,N...]
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402  (its timing helpers)
import bench_series  # noqa: E402  (its dated names)


def make_folder(build, work, count):
    folder = os.path.join(work, "composite", str(count))
    os.makedirs(folder, exist_ok=True)
    raw = os.path.join(work, "composite", "DEMO.L3m_DAY_CHL_chlor_a_4km")
    if not os.path.exists(raw):
        subprocess.run([os.path.join(build, "bin", "make_demo_product"), "data/landmask-9km.pbm", "4km", "float", raw],
                       check=True)
    for name in bench_series.dated_names(count):
        target = os.path.join(folder, name)
        if not os.path.exists(target):
            os.link(raw, target)
    return folder


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("work")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--products", default="3,30")
    args, _ = parser.parse_known_args()
    quorin = os.path.join(args.build, "bin", "quorin")
    out = os.path.join(args.work, "composite", "out.nc")
    print("| --composite --method mean, 4 km raw products | Quorin s | numpy + netCDF4 s | ratio | Quorin peak MB | numpy peak MB |")
    print("|---|---|---|---|---|---|")
    for count in (int(n) for n in args.products.split(",")):
        folder = make_folder(args.build, args.work, count)
        products = sorted(os.path.join(folder, name) for name in os.listdir(folder))
        reference = [bench.SYSTEM_PYTHON, "tools/bench/composite_numpy.py", out, "4320", "8640"] + products
        ta, tb, ratio, peak = bench.side_by_side([quorin, "--composite", out, "--method", "mean", folder], reference,
                                                 args.runs)
        _, numpy_peak = bench.run(reference)
        print("| %d products | %.2f | %.2f | %.2f | %.0f | %.0f |" % (count, ta, tb, ratio, peak, numpy_peak / 1024))


if __name__ == "__main__":
    main()
