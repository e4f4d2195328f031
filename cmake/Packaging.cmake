# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, built by tools/package.sh with CPack. The package's
# dependencies come from the shared libraries the program links.
# The maintainer is the Quorin developers. Debian wants an address beside the
# name, and the team has none of its own, so none is made up: the address is
# the packager's, as Debian's tools find it (DEBEMAIL, then EMAIL), or else
# that of whoever committed the code being packaged.
set(QUORIN_PACKAGE_MAINTAINER "" CACHE STRING
  "Maintainer named in the Debian package, as \"Name <address>\"; empty: Quorin developers at the packager's address")
if(NOT QUORIN_PACKAGE_MAINTAINER)
  set(address "$ENV{DEBEMAIL}")
  if(NOT address)
    set(address "$ENV{EMAIL}")
  endif()
  find_program(GIT_EXECUTABLE git)
  if(NOT address AND GIT_EXECUTABLE AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ce
      OUTPUT_VARIABLE address OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  # DEBEMAIL may hold "Name <address>" already; only the address is taken.
  string(REGEX REPLACE "^.*<(.*)>.*$" "\\1" address "${address}")
  set(QUORIN_PACKAGE_MAINTAINER "Quorin developers")
  if(address)
    set(QUORIN_PACKAGE_MAINTAINER "Quorin developers <${address}>")
  endif()
endif()
include(cmake/PackageVersion.cmake)

# What Debian wants beside every package: the copyright and the changelog,
# compressed without a time stamp.
set(QUORIN_PACKAGE_DOCS ${CMAKE_INSTALL_DATADIR}/doc/quorin)
configure_file(data/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)
execute_process(COMMAND gzip -9 -n -f ${CMAKE_BINARY_DIR}/debian/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
install(FILES data/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz DESTINATION ${QUORIN_PACKAGE_DOCS})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorin)
set(CPACK_PACKAGE_VENDOR "The Quorin developers")
set(CPACK_PACKAGE_CONTACT ${QUORIN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for global ocean chlorophyll maps")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quorin shows a Level-3 mapped ocean colour chlorophyll product (HDF4 or
netCDF, optionally compressed with bzip2) as a raster of the whole globe on a
logarithmic colour scale, with coast and border outlines and a legend. The
status bar reads out the position and concentration under the pointer, and
`quorin --render` draws a product into a PNG without a display.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${QUORIN_PACKAGE_UPSTREAM})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Canvas text asks for DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
include(CPack)
