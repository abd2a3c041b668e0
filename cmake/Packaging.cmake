# The Debian package, made by `cpack` in the build folder (scripts/package does it all). Its version
# is the project's: project(classroom-assets VERSION ...) in the top-level CMakeLists.txt.
set(CPACK_PACKAGE_NAME classroom-assets)
set(CPACK_PACKAGE_VENDOR "classroom-assets team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "equipment and maintenance records of a computer classroom")
# Laid out in lines, as dpkg shows them: CPack puts a space before each one and a dot on an empty one.
set(CPACK_PACKAGE_DESCRIPTION [[
classroom-assets keeps the equipment records of one computer classroom: its
workstation seats (each a computer host with its monitor) and its printers.
The main window shows the room as a map on which every seat and printer shows
whether it is in order, reported faulty or under maintenance; the maintenance
window looks up, appends, modifies, saves and deletes the open case of any
device. The records are kept in an SQLite database in the user's data folder.

classroom-assets-admin converts an old Access database, brings assets in from
a CSV file, writes the asset list, backs the database up and checks it.]])
set(CPACK_PACKAGE_INSTALL_DIRECTORY classroom-assets)
set(CPACK_STRIP_FILES ON)
# Every package lands in build/dist/, whatever the generator.
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/dist)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR DEB)
endif()

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# classroom-assets_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "classroom-assets team")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debian 12's packages. The libraries are what dpkg-shlibdeps finds in the four programs
# (scripts/package checks that it still finds nothing else); Qt at the version the build asks for.
# The rest is what no program links: the SQLite driver Qt loads, and the fonts the windows are drawn
# in when PMingLiU is not there.
set(CPACK_DEBIAN_PACKAGE_DEPENDS [[
    libc6 (>= 2.34),
    libstdc++6 (>= 11),
    libgcc-s1 (>= 3.0),
    libqt6core6 (>= 6.4.0),
    libqt6gui6 (>= 6.4.0),
    libqt6widgets6 (>= 6.4.0),
    libqt6printsupport6 (>= 6.4.0),
    libqt6sql6 (>= 6.4.0),
    libqt6sql6-sqlite (>= 6.4.0),
    libsqlite3-0 (>= 3.20.0),
    libmdb3 (>= 0.9.0~beta1),
    libglib2.0-0 (>= 2.12.0),
    fonts-arphic-uming,
    fonts-liberation2]])
string(REGEX REPLACE "[ \n]+" " " CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}")
string(STRIP "${CPACK_DEBIAN_PACKAGE_DEPENDS}" CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
