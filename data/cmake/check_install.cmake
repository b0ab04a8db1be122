# Installs the build into a scratch prefix and checks that every file a
# desktop session or packager looks for ends up in its place.
# Input: BUILD_DIR, PREFIX, EXPECTED (paths relative to PREFIX, "|"-separated),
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

# Catches a launchable that names a desktop file we do not install.
if(APPSTREAMCLI)
    execute_process(COMMAND "${APPSTREAMCLI}" validate-tree --no-net "${PREFIX}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "appstreamcli validate-tree ${PREFIX} failed: ${result}")
    endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
