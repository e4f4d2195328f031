#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times quorin --series over a folder of many 4 km products against a
python3-netCDF4 loop that reads the same cell from each file, side by side
(A B A B ..., medians and the median of the pairwise ratios), with quorin's
peak resident memory:
  - netCDF-4 products against the loop over the same files;
  - raw products against the loop over their netCDF-4 twins.
The products are one demo product of each format under as many dated names
(hard links), in WORK_DIR/series.

    bench_series.py BUILD_DIR WORK_DIR [--runs N] [--products N]
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402  (its timing and product helpers)

POINT = ("-30.1", "10.2")  # mid-Atlantic, off the land mask


def dated_names(count):
    """Daily names of 2023 onwards: the time each product carries."""
    names = []
    for i in range(count):
        year, day = 2023 + i // 365, 1 + i % 365
        names.append("A%d%03d.L3m_DAY_CHL_chlor_a_4km" % (year, day))
    return names


def make_series(build, work, count):
    folder = os.path.join(work, "series")
    raw_folder, nc_folder = os.path.join(folder, "raw"), os.path.join(folder, "netcdf4")
    os.makedirs(raw_folder, exist_ok=True)
    os.makedirs(nc_folder, exist_ok=True)
    raw = os.path.join(folder, "DEMO.L3m_DAY_CHL_chlor_a_4km")
    if not os.path.exists(raw):
        subprocess.run([os.path.join(build, "bin", "make_demo_product"), "data/landmask-9km.pbm", "4km", "float", raw], check=True)
    netcdf4 = bench.make_netcdf4(raw)
    wanted = set(dated_names(count))
    for sub in (raw_folder, nc_folder):
        for name in os.listdir(sub):
            if name.replace(".nc", "") not in wanted:
                os.remove(os.path.join(sub, name))
    for name in sorted(wanted):
        for source, target in ((raw, os.path.join(raw_folder, name)), (netcdf4, os.path.join(nc_folder, name + ".nc"))):
            if not os.path.exists(target):
                os.link(source, target)
    return raw_folder, nc_folder


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("work")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--products", type=int, default=240)
    args, _ = parser.parse_known_args()
    quorin = os.path.join(args.build, "bin", "quorin")
    raw_folder, nc_folder = make_series(args.build, args.work, args.products)
    nc_files = sorted(os.path.join(nc_folder, name) for name in os.listdir(nc_folder))
    loop = [bench.SYSTEM_PYTHON, "tools/bench/read_netcdf4_point.py", POINT[0], POINT[1]] + nc_files
    point = ",".join(POINT)
    rows = [
        ("netCDF-4", "the loop on the same files") + bench.side_by_side([quorin, "--series", point, nc_folder], loop, args.runs),
        ("raw", "the loop on their netCDF-4 twins") + bench.side_by_side([quorin, "--series", point, raw_folder], loop, args.runs),
    ]
    print("| --series over %d 4 km products | against python3-netCDF4 | Quorin s | reference s | ratio | Quorin peak MB |" % args.products)
    print("|---|---|---|---|---|---|")
    for what, against, ta, tb, ratio, peak in rows:
        print("| %s | %s | %.2f | %.2f | %.2f | %.0f |" % (what, against, ta, tb, ratio, peak))


if __name__ == "__main__":
    main()
