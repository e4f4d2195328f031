#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds one libFuzzer target of tests/fuzz with clang (address and undefined-
# behaviour sanitizers) and runs it for a bounded time on a scratch copy of its
# seed corpus, with its dictionary when there is one. Exits non-zero on a
# crash, a leak, a hang or a build failure; the input that caused it is kept
# under BUILD/artifacts/TARGET/.
#   bash tools/fuzz.sh TARGET SECONDS [LIBFUZZER OPTION...]
#   TARGET: the name of a tests/fuzz/*Fuzz.cpp without .cpp ("Fuzz" may be left
#           off), or "all": build every target, then run each for SECONDS
#   QUORIN_FUZZ_BUILD: the build folder (build-fuzz)
#   QUORIN_FUZZ_NO_BUILD=1: run what is built
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: bash tools/fuzz.sh TARGET SECONDS [LIBFUZZER OPTION...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
build=${QUORIN_FUZZ_BUILD:-build-fuzz}

configure() {
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUORIN_FUZZ=ON -DQUORIN_TESTS=OFF -DQUORIN_BENCH=OFF "${launcher[@]}" >/dev/null
  else
    cmake "$build" >/dev/null # picks up targets added since
  fi
}

if [ "$target" = all ]; then
  configure
  cmake --build "$build" -j "$(nproc)" --target fuzz_all
  for source in tests/fuzz/*Fuzz.cpp; do
    QUORIN_FUZZ_NO_BUILD=1 bash tools/fuzz.sh "$(basename "$source" .cpp)" "$seconds" "$@"
  done
  exit 0
fi

[[ $target == *Fuzz ]] || target=${target}Fuzz
if [ ! -f "tests/fuzz/$target.cpp" ]; then
  echo "no fuzz target tests/fuzz/$target.cpp" >&2
  exit 2
fi

if [ "${QUORIN_FUZZ_NO_BUILD:-0}" != 1 ]; then
  configure
  cmake --build "$build" -j "$(nproc)" --target "$target"
fi
program=$(realpath "$build/bin/$target")

# The fuzzer adds what it finds to its corpus folder: never the repository's.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/corpus"
if [ -d "tests/fuzz/corpus/$target" ]; then
  cp -r "tests/fuzz/corpus/$target/." "$scratch/corpus/"
fi
options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
[ -f "tests/fuzz/$target.dict" ] && options+=(-dict="$(realpath "tests/fuzz/$target.dict")")
artifacts=$(realpath -m "$build/artifacts/$target")
mkdir -p "$artifacts"
options+=(-artifact_prefix="$artifacts/")

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
echo "Fuzzing $target for $seconds s"
cd "$scratch"
"$program" "${options[@]}" "$@" corpus
