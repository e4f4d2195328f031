#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the first open of a 4 km .bz2 product (quorin --info with no twin
# beside it) and this library's decompression by each route, beside
# `bzip2 -dk` and `lbzip2 -dk -n2` on the same file. Every round runs each
# command once, in turn, so that a change in the machine's load falls on all
# of them alike; prints the median of each and its ratios to the two tools.
#   bench/files/bz2-side-by-side.sh [BUILD_DIR] [ROUNDS] [GRID] [CELLS]
# GRID: 4km or 9km; CELLS: index or float.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-7}
grid=${3:-4km}
cells=${4:-index}

bash "$root/tools/install-missing.sh" bzip2 lbzip2 bc

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/make_demo_product" "$root/data/landmask-9km.pbm" "$grid" "$cells" "$work/product.hdf4"
bzip2 -9 -c "$work/product.hdf4" > "$work/product.bz2"
rm "$work/product.hdf4"
echo "input: $grid $cells product, $(stat -c %s "$work/product.bz2") bytes as .bz2 (bzip2 -9)"

names=("quorin --info" "bz2_unpack sequential" "bz2_unpack parallel" "bzip2 -dk" "lbzip2 -dk -n2")
run() {
    case $1 in
    0) rm -f "$work/product.hdf4"
       QT_QPA_PLATFORM=offscreen "$build/bin/quorin" --info "$work/product.bz2" > /dev/null ;;
    1) "$build/bin/bz2_unpack" --sequential "$work/product.bz2" "$work/out" > /dev/null ;;
    2) "$build/bin/bz2_unpack" --parallel "$work/product.bz2" "$work/out" > /dev/null ;;
    3) bzip2 -dkf "$work/product.bz2" ;;
    4) lbzip2 -dkf -n2 "$work/product.bz2" ;;
    esac
}

declare -A times
for ((round = 0; round < rounds; ++round)); do
    for i in "${!names[@]}"; do
        start=$(date +%s.%N)
        run "$i"
        end=$(date +%s.%N)
        times[$i]+="$(echo "$end - $start" | bc) "
    done
    rm -f "$work/out" "$work/product" "$work/product.hdf4"
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
declare -a medians
for i in "${!names[@]}"; do
    medians[$i]=$(echo "${times[$i]}" | median)
done
printf '%-24s %10s %12s %14s   (%d rounds, %d cores)\n' "command" "median s" "x bzip2 -dk" "x lbzip2 -n2" "$rounds" "$(nproc)"
for i in "${!names[@]}"; do
    printf '%-24s %10.3f %12.3f %14.3f\n' "${names[$i]}" "${medians[$i]}" \
        "$(echo "${medians[$i]} / ${medians[3]}" | bc -l)" "$(echo "${medians[$i]} / ${medians[4]}" | bc -l)"
done
