# make package: what make install installs, as a Debian package under /usr
# (tarnwick_<version>_<arch>.deb in the build folder). The dependencies are
# read from the program's libraries by dpkg-shlibdeps.
set(TARNWICK_PACKAGE_MAINTAINER "Tarnwick developers <tarnwick@users.noreply.github.com>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR Vessary)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/tarnwick/tarnwick)
set(CPACK_PACKAGE_CONTACT ${TARNWICK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "disk benchmark for the desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarnwick measures how fast a disk, volume or network share writes and reads.
For each transfer size from 512 B to 64 MiB it writes and reads a test file
through a queue of requests (io_uring), with direct I/O, write-through and
data verification as chosen, and shows the rates as a table and a bar chart.
It records how much of each phase reached the device, saves and compares
results, exports them as JSON or CSV, and runs saved tests unattended.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build keeps its debugging information; the package does without.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# F1 and the banner open the help page and the web site through xdg-open;
# without it the program says so and goes on.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Only the binary package: a source archive would sweep in the build folders.
set(CPACK_SOURCE_GENERATOR "")

include(CPack)
