#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A package built from a later commit must upgrade one built from an earlier
# one. Builds a throwaway history and checks that the package version of each
# commit sorts after its parent's in dpkg's order, on one day too, where the
# later commit's hash sorts before the earlier one's.
# Usage: package-versions-order.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$work/repo
git init -q "$repo"
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@localhost GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@localhost

version_of_head() {
  cmake -DPROJECT_SOURCE_DIR="$repo" -DPROJECT_VERSION=0.1.0 -P "$source_dir/cmake/PackageVersion.cmake" 2>&1
}

commit_at() { # TIME [HASH_BELOW]: a commit at TIME whose hash sorts below HASH_BELOW
  local n=0
  while :; do
    n=$((n + 1))
    GIT_AUTHOR_DATE=$1 GIT_COMMITTER_DATE=$1 git -C "$repo" commit -q --allow-empty -m "commit $n"
    [ -z "${2:-}" ] && return
    [[ "$(git -C "$repo" rev-parse HEAD)" < "$2" ]] && return
    git -C "$repo" reset -q --soft HEAD~1 2>/dev/null || git -C "$repo" update-ref -d HEAD
  done
}

failures=0
commit_at "2026-12-14T23:59:59Z"
previous=$(version_of_head); previous_hash=$(git -C "$repo" rev-parse HEAD)
[[ "$previous" =~ ^0\.1\.0\+git20261214\.235959\.[0-9a-f]{7}$ ]] || { echo "unexpected version '$previous'"; exit 1; }
# Later commits: the next day, then twice on that day, each with a hash that
# sorts below its parent's; the committer's zone must not change the day.
for time in "2026-12-15T00:00:00Z" "2026-12-15T09:30:00+05:00" "2026-12-15T16:30:12Z"; do
  commit_at "$time" "$previous_hash"
  version=$(version_of_head)
  if ! dpkg --compare-versions "$version-1" gt "$previous-1"; then
    echo "the commit at $time has version $version, which does not upgrade $previous"
    failures=$((failures + 1))
  fi
  previous=$version; previous_hash=$(git -C "$repo" rev-parse HEAD)
done
exit "$failures"
