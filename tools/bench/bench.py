#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times Quorin against reference tools side by side and prints one table.

Each comparison runs the two commands in turn, A B A B ..., and reports the
median wall time of each and the median of the pairwise ratios A/B, so that
the ratio holds while the shared machine's speed drifts. Peak resident
memory comes from /usr/bin/time.

    bench.py BUILD_DIR WORK_DIR [--runs N] [--grids 4km,9km] [--cells float,index]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

GRIDS = {"4km": (8640, 4320), "9km": (4320, 2160)}


def run(command):
    """Wall seconds and peak resident kilobytes of one run."""
    with tempfile.NamedTemporaryFile("r") as report:
        result = subprocess.run(["/usr/bin/time", "-o", report.name, "-f", "%e %M"] + command,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if result.returncode != 0:
            sys.exit("failed: %s\n%s" % (" ".join(command), result.stderr.decode(errors="replace")))
        wall, peak = report.read().split()[-2:]
        return float(wall), int(peak)


def side_by_side(a, b, runs, before=None):
    """Medians of A and B, the median ratio, and A's peak memory in MB."""
    times_a, times_b, ratios, peaks = [], [], [], []
    for i in range(runs + 1):  # the first pair warms the caches
        if before:
            before()
        ta, pa = run(a)
        if before:
            before()
        tb, _ = run(b)
        if i == 0:
            continue
        times_a.append(ta)
        times_b.append(tb)
        ratios.append(ta / tb if tb > 0 else float("inf"))
        peaks.append(pa)
    return statistics.median(times_a), statistics.median(times_b), statistics.median(ratios), max(peaks) / 1024


def time_first_rows(build, compressed, runs):
    """Medians of the time to the first rows painted and to the whole load,
    through the window's background load (bench_first_rows)."""
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, os.path.basename(compressed))
        shutil.copy2(compressed, copy)
        report = os.path.join(folder, "report.json")
        subprocess.run([os.path.join(build, "bin", "bench_first_rows"), "--benchmark_repetitions=%d" % runs,
                        "--benchmark_format=json", "--benchmark_out=" + report],
                       env=dict(os.environ, QUORIN_BENCH_PRODUCT=copy), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(report) as f:
            results = [b for b in json.load(f)["benchmarks"] if b.get("run_type") == "iteration"]
    first = statistics.median(b["real_time"] for b in results) / 1000
    whole = statistics.median(b["whole_load_s"] for b in results)
    return first, whole


def make_products(build, work, grids, cells):
    products = []
    for grid in grids:
        for cell in cells:
            # Float cells are chosen by the name fragment, index cells by its absence.
            name = "DEMO.L3m_MO_CHL_chlor_a_%s" % grid if cell == "float" else "DEMO.L3m_MO_CHL_index_%s" % grid
            folder = os.path.join(work, "%s-%s" % (grid, cell))
            os.makedirs(folder, exist_ok=True)
            path = os.path.join(folder, name)
            if not os.path.exists(path + ".bz2"):
                subprocess.run([os.path.join(build, "bin", "make_demo_product"), "data/landmask-9km.pbm", grid, cell, path], check=True)
                subprocess.run(["bzip2", "-9", "-k", "-f", path], check=True)
            products.append((grid, cell, path))
    return products


# python3-netCDF4 is Debian's package, for Debian's own interpreter.
SYSTEM_PYTHON = "/usr/bin/python3"


def make_netcdf4(raw):
    """The raw float product as the archive's netCDF-4 product: chunked,
    shuffled and deflated (tools/bench/make_netcdf4_product.py)."""
    path = raw + ".nc"
    if not os.path.exists(path):
        subprocess.run([SYSTEM_PYTHON, "tools/bench/make_netcdf4_product.py", raw, path], check=True)
    return path


def write_vrt(path, columns, rows, cell):
    width = 4 if cell == "float" else 2
    vrt = path + ".vrt"
    with open(vrt, "w") as out:
        out.write('<VRTDataset rasterXSize="%d" rasterYSize="%d">\n' % (columns, rows))
        out.write('  <VRTRasterBand dataType="%s" band="1" subClass="VRTRawRasterBand">\n' % ("Float32" if cell == "float" else "UInt16"))
        out.write('    <SourceFilename relativeToVRT="1">%s</SourceFilename>\n' % os.path.basename(path))
        out.write('    <ImageOffset>2502</ImageOffset><PixelOffset>%d</PixelOffset><LineOffset>%d</LineOffset><ByteOrder>MSB</ByteOrder>\n'
                  % (width, width * columns))
        out.write('  </VRTRasterBand>\n</VRTDataset>\n')
    colours = path + ".colours"
    with open(colours, "w") as out:
        if cell == "float":
            out.write("nv 0 0 0\n0.01 255 51 85\n0.1 40 60 255\n1 40 255 120\n10 255 230 40\n60 255 85 51\n")
        else:
            out.write("0 255 51 85\n16000 40 60 255\n32000 40 255 120\n48000 255 230 40\n64986 255 85 51\n65535 24 24 24\n")
    return vrt, colours


def export_rows(quorin, plain, vrt, folder, grid, columns, runs):
    """--export against GDAL's own tools reading the same raw cells (through
    the VRT): the whole grid as a GeoTIFF with the same creation options and
    as deflated netCDF-4 (GDAL's without the shuffle filter), and a region
    as text, gdal_translate's XYZ writing every cell of the box where
    --export leaves the missing ones out."""
    tif, reference_tif = os.path.join(folder, "quorin.tif"), os.path.join(folder, "gdal.tif")
    options = []
    for option in ("TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", "COMPRESS=DEFLATE", "PREDICTOR=3",
                   "NUM_THREADS=ALL_CPUS"):
        options += ["-co", option]
    rows = [(grid, "float", "--export whole grid .tif", "gdal_translate GTiff")
            + side_by_side([quorin, "--export", tif, plain],
                           ["gdal_translate", "-q", "-a_srs", "EPSG:4326", "-a_ullr", "-180", "90", "180", "-90",
                            "-a_nodata", "nan"] + options + [vrt, reference_tif], runs)]
    nc, reference_nc = os.path.join(folder, "quorin.nc"), os.path.join(folder, "gdal.nc")
    rows.append((grid, "float", "--export whole grid .nc", "gdal_translate netCDF-4")
                + side_by_side([quorin, "--export", nc, plain],
                               ["gdal_translate", "-q", "-of", "netCDF", "-a_srs", "EPSG:4326", "-a_ullr", "-180", "90",
                                "180", "-90", "-a_nodata", "nan", "-co", "FORMAT=NC4", "-co", "COMPRESS=DEFLATE",
                                "-co", "ZLEVEL=4", vrt, reference_nc], runs))
    # The Mediterranean and a little more: 42 by 16 degrees.
    csv, reference_xyz = os.path.join(folder, "quorin.csv"), os.path.join(folder, "gdal.xyz")
    rows.append((grid, "float", "--export -6,30,36,46 .csv", "gdal_translate XYZ")
                + side_by_side([quorin, "--export", csv, "--region", "-6,30,36,46", plain],
                               ["gdal_translate", "-q", "-of", "XYZ", "-a_ullr", "-180", "90", "180", "-90",
                                "-srcwin"] + [str(int(v * columns / 360)) for v in (174, 44, 42, 16)]
                               + [vrt, reference_xyz], runs))
    for f in (tif, reference_tif, nc, reference_nc, csv, reference_xyz):
        if os.path.exists(f):
            os.remove(f)
    return rows


def picture_rows(quorin, plain, folder, grid, runs):
    """The picture exports against what draws the same picture: the whole
    grid's GeoTIFF and KMZ against --render's PNG of it, and the globe's
    GeoTIFF against gdalwarp taking the whole grid's picture GeoTIFF to the
    same CRS, extent and size (nearest neighbour), as a GIS would."""
    png, tif, kmz = (os.path.join(folder, "picture" + e) for e in (".png", ".tif", ".kmz"))
    rows = [(grid, "float", "--export whole grid .tif --rgb", "--render .png")
            + side_by_side([quorin, "--export", tif, "--rgb", plain], [quorin, "--render", png, plain], runs)]
    rows.append((grid, "float", "--export whole grid .kmz", "--render .png")
                + side_by_side([quorin, "--export", kmz, plain], [quorin, "--render", png, plain], runs))
    native = os.path.join(folder, "native.tif")
    subprocess.run([quorin, "--export", native, "--rgb", plain], check=True)
    globe, warped = os.path.join(folder, "globe.tif"), os.path.join(folder, "warped.tif")
    view = ["--projection", "globe", "--centre", "-30,40", "--size", "1920x1080"]
    subprocess.run([quorin, "--export", globe, "--rgb"] + view + [plain], check=True)
    info = json.loads(subprocess.run(["gdalinfo", "-json", globe], check=True, capture_output=True).stdout)
    t, (width, height) = info["geoTransform"], info["size"]
    extent = [str(v) for v in (t[0], t[3] + height * t[5], t[0] + width * t[1], t[3])]
    crs = subprocess.run(["gdalsrsinfo", "-o", "proj4", globe], check=True, capture_output=True).stdout.decode().strip()
    rows.append((grid, "float", "--export globe 1920x1080 .tif --rgb", "gdalwarp of the grid's picture")
                + side_by_side([quorin, "--export", globe, "--rgb"] + view + [plain],
                               ["gdalwarp", "-q", "-overwrite", "-t_srs", crs, "-te"] + extent
                               + ["-ts", str(width), str(height), "-r", "near", "-co", "TILED=YES", "-co",
                                  "COMPRESS=DEFLATE", "-co", "ZLEVEL=1", "-co", "PREDICTOR=2", "-wo",
                                  "NUM_THREADS=ALL_CPUS", native, warped], runs))
    lambert = ["--projection", "lambert", "--centre", "-30,40", "--size", "1920x1080"]
    rows.append((grid, "float", "--export lambert 1920x1080 .tif --rgb", "--render .png")
                + side_by_side([quorin, "--export", tif, "--rgb"] + lambert + [plain],
                               [quorin, "--render", png] + lambert + [plain], runs))
    for f in (png, tif, kmz, native, globe, warped):
        if os.path.exists(f):
            os.remove(f)
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("work")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--grids", default="4km,9km")
    parser.add_argument("--cells", default="float,index")
    args = parser.parse_args()
    quorin = os.path.join(args.build, "bin", "quorin")
    os.makedirs(args.work, exist_ok=True)
    floor = os.path.join(args.work, "memory_floor")
    subprocess.run(["cc", "-O2", "-o", floor, "tools/bench/memory_floor.c"], check=True)
    products = make_products(args.build, args.work, args.grids.split(","), args.cells.split(","))

    rows = []
    for grid, cell, path in products:
        columns, lines = GRIDS[grid]
        folder = os.path.dirname(path)
        compressed, twin, plain = path + ".bz2", path + ".hdf4", path
        opened = os.path.join(folder, "open")
        os.makedirs(opened, exist_ok=True)
        shutil.copy2(compressed, opened)
        open_bz2 = os.path.join(opened, os.path.basename(compressed))
        open_twin = os.path.join(opened, os.path.basename(twin))
        open_plain = os.path.join(opened, os.path.basename(plain))

        def clear():
            for f in (open_twin, open_plain):
                if os.path.exists(f):
                    os.remove(f)

        first = [quorin, "--info", open_bz2]
        for label, reference in (("bzip2 -dk", ["bzip2", "-dkf", open_bz2]),
                                 ("lbzip2 -dk -n2", ["lbzip2", "-dkf", "-n2", open_bz2])):
            rows.append((grid, cell, "first open of .bz2", label) + side_by_side(first, reference, args.runs, clear))
        shutil.copy2(plain, open_twin)
        rows.append((grid, cell, "reopen", "memory floor")
                    + side_by_side([quorin, "--info", open_twin], [floor, open_twin, str(columns), str(lines), "4" if cell == "float" else "2"], args.runs))
        vrt, colours = write_vrt(plain, columns, lines, cell)
        picture = os.path.join(folder, "quorin.png")
        reference = os.path.join(folder, "gdaldem.png")
        rows.append((grid, cell, "render to PNG", "gdaldem color-relief")
                    + side_by_side([quorin, "--render", picture, plain], ["gdaldem", "color-relief", "-q", "-of", "PNG", vrt, colours, reference], args.runs))
        clear()
        if grid == "4km" and cell == "float":
            netcdf4 = make_netcdf4(plain)
            rows.append((grid, "float", "netCDF-4 --info", "python3-netCDF4 read")
                        + side_by_side([quorin, "--info", netcdf4], [SYSTEM_PYTHON, "tools/bench/read_netcdf4.py", netcdf4], args.runs))
            # The figures of a region: the whole grid against numpy working
            # out the same figures, and a box across the antimeridian against
            # the plain --info that reads the same product.
            whole, pacific = "-180,-90,180,90", "150,-60,-120,60"
            rows.append((grid, "float", "--info --region whole grid", "numpy figures")
                        + side_by_side([quorin, "--info", "--region", whole, plain],
                                       [SYSTEM_PYTHON, "tools/bench/region_numpy.py", plain, str(columns), str(lines), whole],
                                       args.runs))
            rows.append((grid, "float", "--info --region " + pacific, "--info")
                        + side_by_side([quorin, "--info", "--region", pacific, plain], [quorin, "--info", plain], args.runs))
            rows.extend(export_rows(quorin, plain, vrt, folder, grid, columns, args.runs))
            rows.extend(picture_rows(quorin, plain, folder, grid, args.runs))

    # A comparison reads both products and averages the finer one onto the
    # coarser grid: against the plain --info of the finer one, which reads it.
    by_cell = {}
    for grid, cell, path in products:
        by_cell.setdefault(cell, {})[grid] = path
    for cell, grids in by_cell.items():
        if "4km" in grids and "9km" in grids:
            rows.append(("4km vs 9km", cell, "--info --compare", "--info of the 4 km")
                        + side_by_side([quorin, "--info", "--compare", grids["9km"], grids["4km"]],
                                       [quorin, "--info", grids["4km"]], args.runs))

    first_rows = []
    for grid, cell, path in products:
        first_rows.append((grid, cell) + time_first_rows(args.build, path + ".bz2", args.runs))

    print("| grid | cells | what | against | Quorin s | reference s | ratio | Quorin peak MB |")
    print("|---|---|---|---|---|---|---|---|")
    for grid, cell, what, against, ta, tb, ratio, peak in rows:
        print("| %s | %s | %s | %s | %.2f | %.2f | %.2f | %.0f |" % (grid, cell, what, against, ta, tb, ratio, peak))
    print()
    print("| grid | cells | first rows painted, ms | whole load, s |")
    print("|---|---|---|---|")
    for grid, cell, first, whole in first_rows:
        print("| %s | %s | %.0f | %.2f |" % (grid, cell, first * 1000, whole))

    # A season of twenty years animated: 240 monthly 9 km products.
    raw_9km = by_cell.get("float", {}).get("9km")
    if raw_9km:
        print()
        sys.stdout.flush()
        subprocess.run([SYSTEM_PYTHON, "tools/bench/animate_sequence.py", args.build, args.work, raw_9km,
                        "--runs", str(min(args.runs, 3))], check=True)


if __name__ == "__main__":
    main()
