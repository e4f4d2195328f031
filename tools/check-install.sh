#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a build into a temporary prefix and checks the installed tree: the
# program, its netCDF-4 helper and its version, the boundary file, the menu entry, the product file
# types, the icons and the manual page; then renders a small product with the
# installed program from another folder and checks that it found the
# installed boundary file. Usage: bash tools/check-install.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
libexec=$(sed -n 's/^CMAKE_INSTALL_LIBEXECDIR:PATH=//p' "$build/CMakeCache.txt")
bash tools/install-missing.sh netcdf-bin libglib2.0-bin >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() { echo "check-install: $*" >&2; failures=$((failures + 1)); }
# Runs a checker and fails when it exits non-zero or says anything at all.
quiet() {
  local what=$1; shift
  local said
  if ! said=$("$@" 2>&1) || [ -n "$said" ]; then
    fail "$what:"; printf '%s\n' "$said" >&2
  fi
}

for file in bin/quorin share/quorin/Countries.dat share/applications/quorin.desktop \
            share/mime/packages/quorin.xml share/icons/hicolor/scalable/apps/quorin.svg \
            share/man/man1/quorin.1.gz share/doc/quorin/copyright; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/quorin.png
  [ -f "$icon" ] || { fail "no ${size}x${size} icon"; continue; }
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon is not a $size x $size PNG"
done
[ -x "$prefix/bin/quorin" ] || fail "bin/quorin is not executable"
# netCDF-4 files are read by a helper the program finds in the libexec folder.
[ -x "$prefix/$libexec/quorin/quorin-netcdf-reader" ] || fail "$libexec/quorin/quorin-netcdf-reader is not installed"

quiet "desktop-file-validate" desktop-file-validate "$prefix/share/applications/quorin.desktop"
quiet "xmllint" xmllint --noout "$prefix/share/mime/packages/quorin.xml"
# The MIME database compiles the description next to the system's types.
mkdir -p "$work/xdg/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$prefix/share/mime/packages/quorin.xml" "$work/xdg/mime/packages/"
XDG_DATA_DIRS=$work/xdg quiet "update-mime-database" update-mime-database "$work/xdg/mime"
for type in application/x-quorin-l3m application/x-quorin-l3m-bzip2; do
  grep -q ":$type:" "$work/xdg/mime/globs2" || fail "the MIME database has no patterns for $type"
done
# Real product names get the product types from both GLib (file managers of
# GTK desktops) and Qt (Qt's file dialogs and desktops), by name and by
# content: each file holds the first bytes of its kind.
l3m=application/x-quorin-l3m
l3m_bz2=application/x-quorin-l3m-bzip2
mime_table=(
  "S19980011998031.L3m_MO_CHLO_9.bz2 bzip2 $l3m_bz2"
  "S19980011998031.L3m_MO_CHLO_4.bz2 bzip2 $l3m_bz2"
  "S19980011998031.L3m_MO_CHLO_9.BZ2 bzip2 $l3m_bz2"
  "A20031892003196.L3m_8D_CHL_chlor_a_9km.BZ2 bzip2 $l3m_bz2"
  "A20230012023031.L3m_MO_CHL_chlor_a_9km.bz2 bzip2 $l3m_bz2"
  "A20230012023031.L3m_MO_CHL_chlor_a_4km.nc.bz2 bzip2 $l3m_bz2"
  "AQUA_MODIS.20230101.L3m.DAY.CHL.chlor_a.9km.nc.bz2 bzip2 $l3m_bz2"
  "S19980011998031.L3m_MO_CHLO_9 raw $l3m"
  "S19980011998031.L3m_MO_CHLO_9.hdf4 raw $l3m"
  "S19980011998031.L3m_MO_CHLO_4.hdf4 raw $l3m"
  "A20230012023031.L3m_MO_CHL_chlor_a_9km.hdf4 raw $l3m"
  "A20230012023031.L3m_MO_CHL_chlor_a_9km raw $l3m"
  "renamed-product raw $l3m"
  "AQUA_MODIS.20230101.L3m.DAY.CHL.chlor_a.9km.nc hdf5 $l3m"
)
named=$work/named
mkdir -p "$named"
for row in "${mime_table[@]}"; do
  read -r name kind _ <<<"$row"
  case $kind in
    bzip2) printf x | bzip2 >"$named/$name" ;;
    raw) printf '\016\003\023\001' >"$named/$name"; truncate -s 28 "$named/$name"
         printf '\011\306' >>"$named/$name"; truncate -s 4096 "$named/$name" ;;
    hdf5) printf '\211HDF\r\n\032\n' >"$named/$name"; truncate -s 4096 "$named/$name" ;;
  esac
done
mime_type_of=$build/bin/mime_type_of
[ -x "$mime_type_of" ] || fail "$mime_type_of is not built"
for row in "${mime_table[@]}"; do
  read -r name _ want <<<"$row"
  glib=$(XDG_DATA_HOME=$work/none XDG_DATA_DIRS=$work/xdg gio info -a standard::content-type "$named/$name" |
         sed -n 's/^ *standard::content-type: //p')
  [ "$glib" = "$want" ] || fail "GLib types $name as '$glib', not $want"
  if [ -x "$mime_type_of" ]; then
    qt=$(XDG_DATA_HOME=$work/none XDG_DATA_DIRS=$work/xdg QT_QPA_PLATFORM=offscreen "$mime_type_of" "$named/$name")
    [ "$qt" = "$want" ] || fail "Qt types $name as '$qt', not $want"
  fi
done

# The page itself goes to /dev/null; only the formatter's warnings remain.
MANWIDTH=80 quiet "man -l" sh -c 'man --warnings -l "$1" >/dev/null' man "$prefix/share/man/man1/quorin.1.gz"

said=$("$prefix/bin/quorin" --version) || fail "quorin --version failed"
[ "$said" = "quorin $version" ] || fail "quorin --version says '$said', not 'quorin $version'"

# A raw 9 km product of zeros: the HDF4 signature, the raster offset 2502 at
# byte 28, and the rest a hole one byte longer than a 2-byte-cell raster.
product=$work/products/A2023001.L3m_DAY_KD490_Kd_490_9km
mkdir -p "$work/products" "$work/elsewhere" "$work/alone" "$work/config"
printf '\016\003\023\001' > "$product"
truncate -s 28 "$product"
printf '\011\306' >> "$product"
truncate -s 18664903 "$product"

# From a folder without a boundary file and without App Paths settings, the
# installed program draws the installed boundary lines; a copy of it with no
# installed data beside it draws none.
export XDG_CONFIG_HOME=$work/config
cp "$prefix/bin/quorin" "$work/alone/quorin"
(cd "$work/elsewhere" && "$prefix/bin/quorin" --render installed.png "$product") || fail "the installed --render failed"
(cd "$work/elsewhere" && "$work/alone/quorin" --render alone.png "$product") || fail "the --render without data failed"
if [ -f "$work/elsewhere/installed.png" ] && [ -f "$work/elsewhere/alone.png" ]; then
  cmp -s "$work/elsewhere/installed.png" "$work/elsewhere/alone.png" &&
    fail "the installed program drew no boundary lines: it did not find share/quorin/Countries.dat"
fi

# A netCDF-4 product: the installed program reads it through the installed
# helper; the copy without it says the helper is missing.
netcdf4=$work/products/small.nc
ncgen -k nc4 -o "$netcdf4" <<'CDL'
netcdf small {
dimensions: lat = 2 ; lon = 4 ;
variables: float chlor_a(lat, lon) ; chlor_a:units = "mg m^-3" ;
data: chlor_a = 0.1, 0.2, 0.3, 0.4, 1, 2, 3, 4 ;
}
CDL
said=$(cd "$work/elsewhere" && "$prefix/bin/quorin" --info "$netcdf4" 2>&1) || fail "the installed --info of a netCDF-4 product failed: $said"
grep -q '^Format: netCDF-4$' <<<"$said" || fail "the installed --info of a netCDF-4 product says: $said"
said=$(cd "$work/elsewhere" && "$work/alone/quorin" --info "$netcdf4" 2>&1) && fail "the copy without the helper read a netCDF-4 product"
grep -q 'quorin-netcdf-reader is missing' <<<"$said" || fail "the copy without the helper says: $said"

if [ "$failures" -ne 0 ]; then
  echo "check-install: $failures failure(s)" >&2
  exit 1
fi
echo "check-install: the installed tree is complete and works"
