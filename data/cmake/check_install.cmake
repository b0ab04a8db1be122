# Installs the build into a scratch prefix and checks that every file a
# desktop session or packager looks for ends up in its place.
# Input: BUILD_DIR, PREFIX, EXPECTED (paths relative to PREFIX, "|"-separated),
# PROGRAM (the program's path relative to PREFIX),
# APPSTREAMCLI (optional; its absence already fails the metainfo test).
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install into ${PREFIX} failed: ${result}")
endif()

string(REPLACE "|" ";" expected "${EXPECTED}")
set(missing)
foreach(path IN LISTS expected)
    if(NOT EXISTS "${PREFIX}/${path}" OR IS_DIRECTORY "${PREFIX}/${path}")
        list(APPEND missing "${path}")
    endif()
endforeach()
if(missing)
    list(JOIN missing "\n  " missing)
    message(FATAL_ERROR "missing under ${PREFIX}:\n  ${missing}")
endif()

# Installed anywhere, the program keeps its settings where the installed
# package does, not beside itself; the build's own copy keeps them beside it.
set(config "${PREFIX}-config")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "XDG_CONFIG_HOME=${config}"
                        "${PREFIX}/${PROGRAM}" --settings-path
                OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT path STREQUAL "${config}/cantorel/cantorel.ini")
    message(FATAL_ERROR "run from ${PREFIX}, the program keeps its settings in '${path}' (status ${result}), "
                        "not in \$XDG_CONFIG_HOME/cantorel/cantorel.ini")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "XDG_CONFIG_HOME=${config}"
                        "${BUILD_DIR}/cantorel" --settings-path
                OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT path STREQUAL "${BUILD_DIR}/cantorel.ini")
    message(FATAL_ERROR "the build's program keeps its settings in '${path}', not beside itself")
endif()

# Catches a launchable that names a desktop file we do not install.
if(APPSTREAMCLI)
    execute_process(COMMAND "${APPSTREAMCLI}" validate-tree --no-net "${PREFIX}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "appstreamcli validate-tree ${PREFIX} failed: ${result}")
    endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
