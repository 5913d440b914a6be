# How every test of the project is registered. Tests run side by side, one
# per core, so each one needs things of its own, and burnlight_add_test()
# gives them, so that no test is registered without them:
#  - a working folder of its own, <build>/tests/work/<name>, so that no two
#    tests running at once leave files in each other's way;
#  - its environment: the exclusions of the platform it runs on (and of
#    each Wine, which windows/wine-run.sh joins for the Wine it runs), the
#    sanitizer options of a sanitized build, and, unless it runs on a display
#    of its own (DISPLAY), Qt's offscreen platform with the software renderer;
#  - with DEVICES, a block of loopback addresses 127.N.0.0/16 of its own,
#    handed over as BURNLIGHT_ADDRESSES: its simulated devices listen on port
#    80, and the scene fixture's Fixture.address() refuses devices outside
#    the block;
#  - with TOOLS, the programs it needs beyond the build's own, each found by
#    burnlight_find_tool(). Where one is missing the test is not registered
#    (a developer's machine may lack them), and in CI, with CI set to a true
#    value when configuring, configuring fails with one line naming them.
#
#   burnlight_find_tool(<variable> <program> [FROM <what installs it>]
#       [find_program options...])
#   burnlight_add_test(<name> COMMAND <command> [<arg>...]
#       [DEVICES] [DISPLAY] [TOOLS <variable>...]
#       [ENVIRONMENT <NAME=value>...] [PROPERTIES <property> <value>...])

# Blocks with a meaning of their own come first; every other test with
# DEVICES takes the next block in the order the tests are registered.
# Block 0 is the accessibility test's: it drives the demo's devices
# (devicesim/demo.py, 127.0.0.11-22, on the machine's loopback when the demo
# runs); outside CTest the Windows walk, which runs alone after the suites,
# uses 127.0.70.x of it, the screen-reader walk (windows_uia.py) 127.0.71.x,
# and the Windows suite's device manager 127.0.0.1.
# The golden test comes next: its frames show the addresses it types, and a
# one-digit block keeps them as long as they were. Native tests name
# addresses only in the stand-ins' registry and open no socket.
set(BURNLIGHT_FIXED_ADDRESS_BLOCKS accessibility scene_golden)
list(LENGTH BURNLIGHT_FIXED_ADDRESS_BLOCKS _burnlight_first_free_block)
set_property(GLOBAL PROPERTY BURNLIGHT_NEXT_ADDRESS_BLOCK ${_burnlight_first_free_block})

function(burnlight_find_tool variable program)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "FROM" "")
    find_program(${variable} ${program} ${arg_UNPARSED_ARGUMENTS})
    set_property(GLOBAL PROPERTY BURNLIGHT_TOOL_${variable} ${program})
    set_property(GLOBAL PROPERTY BURNLIGHT_TOOL_FROM_${variable} "${arg_FROM}")
endfunction()

function(_burnlight_address_block test result)
    list(FIND BURNLIGHT_FIXED_ADDRESS_BLOCKS ${test} block)
    if(block LESS 0)
        get_property(block GLOBAL PROPERTY BURNLIGHT_NEXT_ADDRESS_BLOCK)
        math(EXPR next "${block} + 1")
        set_property(GLOBAL PROPERTY BURNLIGHT_NEXT_ADDRESS_BLOCK ${next})
    endif()
    if(block GREATER 255)
        message(FATAL_ERROR "no block of loopback addresses left for ${test}")
    endif()
    set(${result} "BURNLIGHT_ADDRESSES=127.${block}.0.0/16" PARENT_SCOPE)
endfunction()

function(burnlight_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "DEVICES;DISPLAY" "" "COMMAND;TOOLS;ENVIRONMENT;PROPERTIES")
    if(arg_UNPARSED_ARGUMENTS OR NOT arg_COMMAND)
        message(FATAL_ERROR "burnlight_add_test(${name}): COMMAND missing or unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()

    set(missing)
    set(sources)
    foreach(tool IN LISTS arg_TOOLS)
        get_property(program GLOBAL PROPERTY BURNLIGHT_TOOL_${tool})
        if(NOT program)
            message(FATAL_ERROR "burnlight_add_test(${name}): ${tool} was not looked for by burnlight_find_tool()")
        endif()
        if(NOT ${tool})
            list(APPEND missing ${program})
            get_property(from GLOBAL PROPERTY BURNLIGHT_TOOL_FROM_${tool})
            list(APPEND sources ${from})
        endif()
    endforeach()
    if(missing)
        list(LENGTH missing count)
        set(them it)
        if(count GREATER 1)
            set(them them)
        endif()
        list(JOIN missing ", " missing)
        list(REMOVE_DUPLICATES sources)
        list(JOIN sources " or " sources)
        set(line "${name} lacks ${missing} (${sources} installs ${them})")
        set(ci "$ENV{CI}")
        if(ci)
            message(FATAL_ERROR "Test ${line}")
        endif()
        message(STATUS "Test not registered: ${line}")
        return()
    endif()

    set(environment "BURNLIGHT_EXCLUDED=${BURNLIGHT_EXCLUDED}" "BURNLIGHT_EXCLUDED_WINE8=${BURNLIGHT_EXCLUDED_WINE8}"
        "BURNLIGHT_EXCLUDED_WINE10=${BURNLIGHT_EXCLUDED_WINE10}" "QML_DISABLE_DISK_CACHE=1"
        "QT_LOGGING_RULES=qt.qml.binding.removal.info=false")
    if(arg_DISPLAY)
        # A real display: libxkbcommon-x11 hands strndup() key names that are
        # not NUL-terminated, which strict string checks report inside that
        # library before any code of ours runs; everything else stays checked.
        string(REPLACE "strict_string_checks=1" "strict_string_checks=0" sanitizer "${BURNLIGHT_SANITIZER_ENV}")
        list(APPEND environment ${sanitizer})
    else()
        list(APPEND environment "QT_QPA_PLATFORM=offscreen" "QT_QUICK_BACKEND=software" ${BURNLIGHT_SANITIZER_ENV})
    endif()
    if(arg_DEVICES)
        _burnlight_address_block(${name} addresses)
        list(APPEND environment ${addresses})
    endif()
    list(APPEND environment ${arg_ENVIRONMENT})

    set(work ${PROJECT_BINARY_DIR}/tests/work/${name})
    file(MAKE_DIRECTORY ${work})
    add_test(NAME ${name} COMMAND ${arg_COMMAND} WORKING_DIRECTORY ${work})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" ${arg_PROPERTIES})
endfunction()
