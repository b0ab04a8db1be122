# Renders the manual page as man shows it in an 80-column terminal and fails
# on what groff warns about, and on a body line that justification spread out
# (two or more gaps of four blanks or more between words): a sign of a word
# too long for the line, which reads as a gap in the text.
#   cmake -DPROGRAM=/usr/bin/man -DPAGE=cantorel.6 -P check_man_page.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 LC_ALL=C.UTF-8 ${PROGRAM} --warnings -l ${PAGE}
                OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "man could not render ${PAGE} (status ${status}): ${warnings}")
endif()
if(NOT warnings STREQUAL "")
    message(FATAL_ERROR "man warns about ${PAGE}:\n${warnings}")
endif()
string(REPLACE ";" "\\;" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(spread "")
foreach(line IN LISTS lines)
    # The header and footer lines start at the margin and are spread on purpose.
    if(line MATCHES "^[ ]+[^ ]" AND line MATCHES "[^ ]    +[^ ].*[^ ]    +[^ ]")
        string(APPEND spread "  ${line}\n")
    endif()
endforeach()
if(NOT spread STREQUAL "")
    message(FATAL_ERROR "lines of ${PAGE} spread across the page:\n${spread}")
endif()
