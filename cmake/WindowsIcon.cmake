# The Windows programs' icon, made at build time from our own assets/classroom-assets.svg:
# rsvg-convert renders it at the sizes Explorer and the taskbar show, cmake/make-icon.sh packs those
# into one .ico, and a resource script gives it to a program as IDI_ICON1, the icon Qt also puts on
# the program's windows.
if(WIN32)
    find_program(CLASSROOM_RSVG_CONVERT rsvg-convert REQUIRED)
    find_program(CLASSROOM_BASH bash REQUIRED)
    set(CLASSROOM_ICON ${CMAKE_BINARY_DIR}/classroom-assets.ico)
    add_custom_command(OUTPUT ${CLASSROOM_ICON}
        COMMAND ${CLASSROOM_BASH} ${PROJECT_SOURCE_DIR}/cmake/make-icon.sh ${CLASSROOM_RSVG_CONVERT}
            ${PROJECT_SOURCE_DIR}/assets/classroom-assets.svg ${CLASSROOM_ICON} 16 24 32 48 64 256
        DEPENDS ${PROJECT_SOURCE_DIR}/assets/classroom-assets.svg ${PROJECT_SOURCE_DIR}/cmake/make-icon.sh
        COMMENT "Making the Windows icon from assets/classroom-assets.svg"
        VERBATIM)
    add_custom_target(classroom_icon DEPENDS ${CLASSROOM_ICON})
    set(CLASSROOM_ICON_RC ${CMAKE_BINARY_DIR}/classroom-assets-icon.rc)
    file(CONFIGURE OUTPUT ${CLASSROOM_ICON_RC} CONTENT "IDI_ICON1 ICON \"${CLASSROOM_ICON}\"\n")
endif()

# classroom_add_windows_icon(TARGET): the icon for that program, on Windows; nothing elsewhere.
function(classroom_add_windows_icon target)
    if(WIN32)
        target_sources(${target} PRIVATE ${CLASSROOM_ICON_RC})
        # The resource compiler reads the icon: made first, and compiled again when it changes.
        set_source_files_properties(${CLASSROOM_ICON_RC} TARGET_DIRECTORY ${target}
            PROPERTIES OBJECT_DEPENDS ${CLASSROOM_ICON})
        add_dependencies(${target} classroom_icon)
    endif()
endfunction()
