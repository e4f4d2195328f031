#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The strip the package build uses: besides the symbols it drops the
# compiler's .comment and .note sections, which only name the compiler and
# which Debian's own packages leave out. Usage: as strip.
set -euo pipefail
exec strip --remove-section=.comment --remove-section=.note "$@"
