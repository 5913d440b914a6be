# Cross build for Windows x64 with Debian's MinGW-w64 (posix threads) against
# the Qt kit that windows/kit.sh builds or unpacks. The kit's folder is the
# one windows/kit-path.sh names, as for the scripts.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BURNLIGHT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BURNLIGHT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BURNLIGHT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BURNLIGHT_MINGW_TRIPLE}-windres)

# No link time in the executables' headers: the same sources give the same
# bytes (the package is rebuilt and compared, docs/windows.md).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")

execute_process(COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/kit-path.sh"
    OUTPUT_VARIABLE BURNLIGHT_WINDOWS_KIT OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _burnlight_kit_status)
if(NOT _burnlight_kit_status EQUAL 0 OR BURNLIGHT_WINDOWS_KIT STREQUAL "")
    message(FATAL_ERROR "windows/kit-path.sh did not name the Qt kit's folder")
endif()
if(NOT EXISTS "${BURNLIGHT_WINDOWS_KIT}/lib/cmake/Qt5/Qt5Config.cmake")
    message(FATAL_ERROR "No Qt kit for Windows in ${BURNLIGHT_WINDOWS_KIT} (windows/kit.sh makes it)")
endif()

set(CMAKE_FIND_ROOT_PATH "${BURNLIGHT_WINDOWS_KIT}" /usr/${BURNLIGHT_MINGW_TRIPLE})
set(CMAKE_PREFIX_PATH "${BURNLIGHT_WINDOWS_KIT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests of the cross build run under Wine, which finds the kit's and the
# compiler's DLLs through windows/wine-run.sh.
set(_burnlight_tools "${CMAKE_CURRENT_LIST_DIR}")
set(CMAKE_CROSSCOMPILING_EMULATOR "${_burnlight_tools}/wine-run.sh")
