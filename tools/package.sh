#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of Quorin in build-deb/ and checks it with
# lintian. Usage: bash tools/package.sh
# Install it with: apt-get install ./build-deb/quorin_VERSION-1_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what the package build needs, not the test tools.
bash tools/setup.sh --build
# dpkg-shlibdeps computes the dependencies; file tells CPack which files are
# programs; binutils strips them; lintian checks the result.
bash tools/install-missing.sh dpkg-dev file binutils lintian

# Debian's hardening flags (stack protector, fortified functions, read-only
# relocations, immediate binding). CMake does not read CPPFLAGS.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
rm -rf build-deb
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DQUORIN_TESTS=OFF -DQUORIN_BENCH=OFF -DCMAKE_STRIP="$PWD/tools/strip-for-package.sh" "${launcher[@]}"
cmake --build build-deb -j "$(nproc)"
(cd build-deb && cpack -G DEB)

deb=$(ls build-deb/quorin_*.deb)
echo "Built $deb"
# Lintian's errors fail the build; its warnings and notes are shown.
echo "Lintian:"
lintian --info --fail-on error "$deb"
echo
echo "Install it with: apt-get install ./$deb"
