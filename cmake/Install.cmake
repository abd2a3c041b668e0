# What an installed classroom-assets consists of: the three programs, the Access reader where
# AccessReadProcess::helperProgramFor() looks for it, the desktop entry with its icon, and the
# documents. Tests and the benchmark program stay in the build tree.
include(GNUInstallDirs)

set(CLASSROOM_PROGRAMS classroom-assets classroom-assets-admin classroom-assets-sample)
# qt_standard_project_setup() gives installed programs an $ORIGIN/../lib RPATH for a Qt shipped
# beside them; here every library is the system's, which the loader finds without one.
set_target_properties(${CLASSROOM_PROGRAMS} classroom-assets-import PROPERTIES INSTALL_RPATH "")

install(TARGETS ${CLASSROOM_PROGRAMS}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# No one starts the reader by hand, so on Linux it stays out of the PATH, in libexec/ beside bin/;
# Windows keeps it beside the program.
if(WIN32)
    set(CLASSROOM_HELPER_DIR ${CMAKE_INSTALL_BINDIR})
else()
    set(CLASSROOM_HELPER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/classroom-assets)
endif()
install(TARGETS classroom-assets-import RUNTIME DESTINATION ${CLASSROOM_HELPER_DIR})

# Everything installed, and nothing else: scripts/package builds only this for the Windows zip.
add_custom_target(classroom-shipped)
add_dependencies(classroom-shipped ${CLASSROOM_PROGRAMS} classroom-assets-import)

if(UNIX AND NOT APPLE)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/classroom-assets.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/classroom-assets.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# README's links to docs/ keep working where the documents are installed.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB CLASSROOM_DOCS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${CLASSROOM_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
