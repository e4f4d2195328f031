#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the named Debian packages that are not installed yet; nothing when
# all are there. Usage: bash tools/install-missing.sh PACKAGE...
set -euo pipefail
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
# Another package manager at work (an unattended upgrade, a second build)
# holds a lock: wait for it, up to ten minutes, instead of failing. apt waits
# for dpkg's lock by itself when told to; the package lists' lock is waited
# for here, by trying again.
apt_waiting() {
  local tries=0 said
  while ! said=$($SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@" 2>&1); do
    if grep -qi 'lock' <<<"$said" && [ "$tries" -lt 60 ]; then
      tries=$((tries + 1))
      echo "Waiting for another package manager to finish ..." >&2
      sleep 10
      continue
    fi
    printf '%s\n' "$said" >&2
    return 1
  done
  [ -z "$said" ] || printf '%s\n' "$said"
}
apt_waiting update -qq
apt_waiting install -y -qq --no-install-recommends "${missing[@]}"
