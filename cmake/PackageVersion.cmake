# SPDX-License-Identifier: GPL-3.0-or-later
# The package's version: the project's version, then the commit's time and
# hash, as in 0.1.0+git20261215.163012.abc1234. The time orders packages of
# one day, which the hash alone would order at random, so that a package
# built from a later commit always upgrades one built from an earlier one.
# Outside a Git checkout the version is the project's alone.
#
# Sets QUORIN_PACKAGE_UPSTREAM (the version before the Debian revision) and
# QUORIN_PACKAGE_DATE (the commit's time in the changelog's form).
set(QUORIN_PACKAGE_UPSTREAM ${PROJECT_VERSION})
string(TIMESTAMP QUORIN_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  # The committer's time in UTC and the C locale, so that every machine
  # writes the same version for one commit.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC LC_ALL=C
            ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1
            "--date=format-local:%Y%m%d.%H%M%S|%a, %d %b %Y %H:%M:%S +0000" --format=%cd|%H
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND commit MATCHES "^([0-9]+\\.[0-9]+)\\|([^|]+)\\|([0-9a-f]+)$")
    string(SUBSTRING ${CMAKE_MATCH_3} 0 7 hash)
    set(QUORIN_PACKAGE_UPSTREAM "${PROJECT_VERSION}+git${CMAKE_MATCH_1}.${hash}")
    set(QUORIN_PACKAGE_DATE ${CMAKE_MATCH_2})
  endif()
endif()

# Run as a script (cmake -DPROJECT_SOURCE_DIR=... -DPROJECT_VERSION=... -P),
# it prints the version, for the check that later commits upgrade.
if(CMAKE_SCRIPT_MODE_FILE)
  message(${QUORIN_PACKAGE_UPSTREAM})
endif()
