# Tests that cannot run on a platform, each with its reason, all in this one
# place. The tests read the list from BURNLIGHT_EXCLUDED and skip exactly
# these functions (or data rows), printing the reason.
set(BURNLIGHT_EXCLUDED_WINDOWS
    "eflash::testFile:fifo Windows has no FIFOs: a named pipe cannot be made to look like a firmware file"
    "eflash::failedWriteLeavesNoTempFile Windows has no limit on the size of the files a process may write, which is how the test makes the write fail"
)

set(BURNLIGHT_EXCLUDED "")
if(WIN32)
    list(JOIN BURNLIGHT_EXCLUDED_WINDOWS "|" BURNLIGHT_EXCLUDED)
endif()
