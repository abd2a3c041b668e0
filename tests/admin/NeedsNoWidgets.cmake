# cmake -DREADELF=readelf -DPROGRAM=classroom-assets-admin -P NeedsNoWidgets.cmake
# Fails when PROGRAM's dynamic section names a Qt Widgets or Qt Print Support library among the
# libraries it needs, or when it cannot be read (it must name Qt Core at least).
if(NOT READELF)
    message(FATAL_ERROR "no readelf to read ${PROGRAM} with")
endif()
execute_process(COMMAND "${READELF}" --dynamic "${PROGRAM}"
    OUTPUT_VARIABLE section ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf cannot read ${PROGRAM}: ${errors}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed "${section}")
list(JOIN needed "\n" needed)
if(NOT needed MATCHES "libQt6Core")
    message(FATAL_ERROR "${PROGRAM}: no Qt Core among the libraries it needs:\n${needed}")
endif()
if(needed MATCHES "libQt6(Widgets|PrintSupport)")
    message(FATAL_ERROR "${PROGRAM} needs Qt ${CMAKE_MATCH_1}, which only the windows may use:\n${needed}")
endif()
message(STATUS "${PROGRAM} needs:\n${needed}")
