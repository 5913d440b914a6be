# Runs a test command and fails when its standard output or error carries a
# technician's password or its MD5 digest: nothing the program prints may
# give them away. The output is passed on while the command runs, so that a
# test that CTest ends at its timeout still shows how far it came.
#   cmake -DSECRETS="pw1,pw2" -P check_output.cmake -- command args...
cmake_minimum_required(VERSION 3.18)
set(command)
set(collect FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 0 ${last})
    if(collect)
        list(APPEND command "${CMAKE_ARGV${i}}")
    elseif(CMAKE_ARGV${i} STREQUAL "--")
        set(collect TRUE)
    endif()
endforeach()
if(NOT command)
    message(FATAL_ERROR "check_output: no command given after --")
endif()

execute_process(COMMAND ${command} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result
    ECHO_OUTPUT_VARIABLE ECHO_ERROR_VARIABLE)

string(REPLACE "," ";" secrets "${SECRETS}")
set(leaks)
foreach(secret IN LISTS secrets)
    string(MD5 digest "${secret}")
    foreach(needle IN ITEMS "${secret}" "${digest}")
        string(FIND "${out}${err}" "${needle}" at)
        if(NOT at EQUAL -1)
            list(APPEND leaks "${needle}")
        endif()
    endforeach()
endforeach()
if(leaks)
    message(FATAL_ERROR "check_output: the output gives away a password or its digest: ${leaks}")
endif()
if(NOT result EQUAL 0)
    message(FATAL_ERROR "check_output: the test failed (${result})")
endif()
