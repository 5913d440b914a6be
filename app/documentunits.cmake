# Lists the documents that qmlcachegen compiled for documentunits.cpp: one
# line BURNLIGHT_DOCUMENT_UNIT("/resource/path", namespace) per compiled
# document, read from the first lines of its generated source, which name
# the resource path it was compiled for and the namespace of its byte code.
#   cmake -DOUTPUT=document_units.inc "-DUNITS=a_qml.cpp;b_js.cpp" -P documentunits.cmake
set(lines "")
foreach(unit IN LISTS UNITS)
    file(STRINGS "${unit}" head LIMIT_COUNT 3)
    list(GET head 0 path_line)
    list(GET head 2 namespace_line)
    if(NOT path_line MATCHES "^// (/.*)$")
        message(FATAL_ERROR "${unit}: no resource path on its first line")
    endif()
    set(path "${CMAKE_MATCH_1}")
    if(NOT namespace_line MATCHES "^namespace ([A-Za-z0-9_]+) {$")
        message(FATAL_ERROR "${unit}: no namespace on its third line")
    endif()
    string(APPEND lines "BURNLIGHT_DOCUMENT_UNIT(\"${path}\", ${CMAKE_MATCH_1})\n")
endforeach()
file(WRITE "${OUTPUT}" "${lines}")
