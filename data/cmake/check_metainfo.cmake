# Validates the AppStream metainfo offline and pedantically, and fails on any
# note at all, not only on errors: the validator exits 0 on warnings and infos.
# AppStream before 1.0 (Debian 12) does not know the <developer> element that
# 1.0 asks for in place of <developer_name>; that one note is let through there.
#   cmake -DPROGRAM=/usr/bin/appstreamcli -DFILE=x.metainfo.xml -P check_metainfo.cmake
execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE version)
string(REGEX MATCH "[0-9]+\\.[0-9]+(\\.[0-9]+)?" version "${version}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
                        ${PROGRAM} validate --no-net --pedantic --no-color ${FILE}
                OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE status)
string(REPLACE ";" "\\;" lines "${report}")
string(REPLACE "\n" ";" lines "${lines}")
set(notes "")
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[A-Z]: ")
        continue()
    endif()
    if(version VERSION_LESS 1.0 AND line MATCHES ": unknown-tag developer$")
        continue()
    endif()
    string(APPEND notes "  ${line}\n")
endforeach()
if(NOT status EQUAL 0 OR NOT notes STREQUAL "")
    message(FATAL_ERROR "appstreamcli ${version} on ${FILE} (status ${status}):\n${notes}${report}")
endif()
message(STATUS "appstreamcli ${version}: no notes on ${FILE}")
