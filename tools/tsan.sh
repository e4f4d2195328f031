#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the tests of the code that shares work among threads with
# ThreadSanitizer (gcc, RelWithDebInfo, in build-tsan/) and runs them: the
# work sharing, the PNG encoder's strips, the bzip2 block pipeline, the
# netCDF-4 reads (the isolated helper is instrumented too) and the operations'
# background loads. Every process writes its reports to BUILD/tsan-logs/;
# exits non-zero on a report, a failed test or a build failure. Not part of
# CI: a build takes long on two cores.
#   bash tools/tsan.sh [REPEAT]
#   REPEAT: runs of each test program (1); more runs, more interleavings
#   QUORIN_TSAN_BUILD: the build folder (build-tsan)
#   QUORIN_TSAN_JOBS: compile jobs (2)
#   QUORIN_TSAN_NO_BUILD=1: run what is built
#   QUORIN_TSAN_OPERATIONS=0: leave out the operations' tests, whose program
#                         builds most of the project
set -euo pipefail
cd "$(dirname "$0")/.."
repeat=${1:-1}
build=${QUORIN_TSAN_BUILD:-build-tsan}
jobs=${QUORIN_TSAN_JOBS:-2}

# Program and the tests of it that run threads of their own. The damaged
# netCDF-4 files crash the helper on purpose; one makes the library fill a
# huge block first, which the instrumented helper does slower than the test
# lets a helper stall.
runs=(
  "test_parallel:*"
  "test_raster:PngEncoder.*"
  "test_files:*BZ2*"
  "test_formats:NetCdfIsolation.*:NetCdfChunkRead*:NetCdfReader*-NetCdfIsolation.DamageThatCrashes*"
)
[ "${QUORIN_TSAN_OPERATIONS:-1}" = 0 ] || runs+=("test_operations:BackgroundLoad.*:Job*")

if [ "${QUORIN_TSAN_NO_BUILD:-0}" != 1 ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUORIN_TSAN=ON -DQUORIN_BENCH=OFF "${launcher[@]}" >/dev/null
  fi
  targets=()
  for run in "${runs[@]}"; do targets+=(--target "${run%%:*}"); done
  cmake --build "$build" -j "$jobs" "${targets[@]}"
fi

logs=$(realpath -m "$build/tsan-logs")
rm -rf "$logs"
mkdir -p "$logs"
# log_path: a helper process's reports would otherwise go to a pipe its
# parent reads. tests/support/tsan.supp says why each suppression is there.
export TSAN_OPTIONS="log_path=$logs/report second_deadlock_stack=1 history_size=4 suppressions=$(realpath tests/support/tsan.supp) ${TSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

failed=0
for run in "${runs[@]}"; do
  program=${run%%:*}
  filter=${run#*:}
  echo "== $program --gtest_filter=$filter (x$repeat)"
  if ! "$build/bin/$program" --gtest_filter="$filter" --gtest_repeat="$repeat" --gtest_brief=1 >"$logs/$program.out" 2>&1; then
    echo "   failed: see $logs/$program.out"
    failed=1
  fi
  tail -n 2 "$logs/$program.out" | sed 's/^/   /'
done

reports=$(cat "$logs"/report.* 2>/dev/null | grep -c '^WARNING: ThreadSanitizer' || true)
if [ "$reports" -gt 0 ]; then
  echo "ThreadSanitizer: $reports reports in $logs/report.*"
  grep -h '^SUMMARY: ThreadSanitizer' "$logs"/report.* | sort | uniq -c | sort -rn
  failed=1
else
  echo "ThreadSanitizer: no reports"
fi
exit "$failed"
