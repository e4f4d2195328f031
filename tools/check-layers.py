#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the libraries below the window keep to their floors.

Every library under src/ may include the headers of the libraries listed for
it here and of no other; only the window uses Qt Widgets; the views open no file
and the formats draw nothing. Prints what breaks a rule and exits 1, or says
that the graph holds. Usage: check-layers.py [SRC_DIR]
"""
import os
import re
import sys

# What each library may include, besides itself. The arrows run one way.
ALLOWED = {
    "parallel": set(),
    "raster": {"parallel", "files"},  # PNGs are written through the atomic file
    "colour": {"raster"},
    "files": set(),
    "mapping": {"raster"},
    "cartography": {"mapping", "raster", "parallel"},
    "products": {"colour", "raster", "parallel"},  # a comparison shares its rows
    "formats": {"products", "files"},
    "netcdf-reader": {"formats", "products", "files"},
    "animation": {"raster", "files"},
    "export": {"products", "raster", "files"},  # GDAL writes what the products hold; a KMZ's picture is a bitmap
    "views": {"products", "colour", "mapping", "cartography", "raster", "parallel"},
    # The operations both the window and the commands run: no window, no
    # command line.
    "operations": {"animation", "export", "views", "formats", "products", "colour", "mapping", "cartography", "raster", "files", "parallel"},
    # The commands run operations and know no window.
    "commands": {"operations", "animation", "export", "views", "formats", "products", "colour", "mapping", "cartography", "raster", "files", "parallel"},
    # The window runs operations, never a command.
    "window": {"operations", "animation", "export", "views", "formats", "products", "colour", "mapping", "cartography", "raster", "files", "parallel"},
    # The program entry chooses between a command and the window.
    "app": {"commands", "window", "operations", "animation", "export", "views", "formats", "products", "colour", "mapping", "cartography", "raster", "files", "parallel"},
}

# Calls and types that read or write files: none of them belongs in a view.
FILE_ACCESS = re.compile(r"\b(fopen|ifstream|ofstream|fstream|TFileStream|TMemMapStream|OpenProduct|ReadProduct|"
                         r"LoadFromFile|mmap)\b|::open\s*\(")
# What draws: none of it belongs in a format reader.
DRAWING = {"Bitmap.h", "Canvas.h", "ProductPainter.h", "RenderView.h", "ColourScale.h", "DisplayScale.h"}

INCLUDE = re.compile(r'#\s*include\s+([<"])([^>"]+)[>"]')


def widget_headers():
    """The Qt Widgets module's headers, from the installed module, else the usual ones."""
    for folder in ("/usr/include/x86_64-linux-gnu/qt6/QtWidgets", "/usr/include/qt6/QtWidgets",
                   "/usr/include/aarch64-linux-gnu/qt6/QtWidgets"):
        if os.path.isdir(folder):
            return {name for name in os.listdir(folder) if not name.endswith(".h")} | {"QtWidgets"}
    return {"QtWidgets", "QApplication", "QWidget", "QMainWindow", "QMenu", "QMenuBar", "QLabel", "QPushButton",
            "QScrollArea", "QScrollBar", "QMessageBox", "QFileDialog", "QStatusBar", "QAbstractScrollArea"}


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    libraries = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    owner = {}
    for library in libraries:
        for name in os.listdir(os.path.join(src, library)):
            if name.endswith((".h", ".h.in")):
                owner[name[:-3] if name.endswith(".in") else name] = library
    widgets = widget_headers()
    faults = []
    for library in libraries:
        if library not in ALLOWED:
            faults.append(f"{library}: a library without a floor in check-layers.py")
            continue
        folder = os.path.join(src, library)
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            text = open(path, encoding="utf-8").read()
            for kind, header in INCLUDE.findall(text):
                base = os.path.basename(header)
                used = owner.get(base) if kind == '"' else None
                if used and used != library and used not in ALLOWED[library]:
                    faults.append(f"{path}: includes {base} of {used}")
                if library != "window" and (base in widgets or header.startswith("QtWidgets/")):
                    faults.append(f"{path}: includes {header} of Qt Widgets")
                if library == "formats" and base in DRAWING:
                    faults.append(f"{path}: a format reader includes {base}, which draws")
            if library == "views":
                for line_number, line in enumerate(text.splitlines(), 1):
                    if FILE_ACCESS.search(line.split("//")[0]):
                        faults.append(f"{path}:{line_number}: a view reaches for a file")
    for fault in faults:
        print(fault)
    print(f"{len(libraries)} libraries checked: " + ("the include graph holds" if not faults else f"{len(faults)} faults"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
