# Tests that cannot run on a platform, each with its reason, all in this one
# place. The tests read the list from BURNLIGHT_EXCLUDED and skip exactly
# these functions (or data rows), printing the reason.
# Entries are "test::function[:data row]=reason"; a QtTest program's test is
# its CTest name, a scene test's is its TestCase name.
set(BURNLIGHT_EXCLUDED_WINDOWS
    "eflash::testFile:fifo=Windows has no FIFOs: no named pipe can stand where a firmware file is expected"
    "eflash::failedWriteLeavesNoTempFile=Windows has no limit on the size of the files a process may write, which is how the test makes the write fail"
    "HostileFiles::test_not_a_regular_file:FIFO named x.bin=Windows has no FIFOs: no named pipe can stand where a firmware file is expected"
    "HostileTools::test_lookup_program:not executable=Windows has no permission to execute: every .exe file can be started"
    "HostileTools::test_flashing_program:not executable=Windows has no permission to execute: every .exe file can be started"
)

# Whole scene test files that cannot run on Windows, with their reasons.
set(BURNLIGHT_EXCLUDED_SCENE_TESTS_WINDOWS
    # The references are drawn with the fonts and font rendering of Debian
    # (DejaVu Sans through FreeType); Windows draws the same captions with its
    # own fonts, so every frame would differ by design, not by fault.
    golden
)

# Rows that one Wine cannot show, with its reasons: the same cross build runs
# under Wine 8 and Wine 10, so these are passed to every test and joined to
# BURNLIGHT_EXCLUDED by windows/wine-run.sh for the Wine it runs.
set(BURNLIGHT_EXCLUDED_WINE8_LIST
)
set(BURNLIGHT_EXCLUDED_WINE10_LIST
    "Worker::test_replies_released_over_many_probes=Wine 10 grows the test program's working set by about 20 KiB a probe cycle whatever the worker does with its replies (5.6 MiB over 250 cycles released, 11.6 kept), where the same build under Wine 8 holds 1.1 and 8.7 MiB: no bound tells the two apart there"
)

set(BURNLIGHT_EXCLUDED "")
set(BURNLIGHT_EXCLUDED_SCENE_TESTS "")
if(WIN32)
    list(JOIN BURNLIGHT_EXCLUDED_WINDOWS "|" BURNLIGHT_EXCLUDED)
    set(BURNLIGHT_EXCLUDED_SCENE_TESTS ${BURNLIGHT_EXCLUDED_SCENE_TESTS_WINDOWS})
endif()
list(JOIN BURNLIGHT_EXCLUDED_WINE8_LIST "|" BURNLIGHT_EXCLUDED_WINE8)
list(JOIN BURNLIGHT_EXCLUDED_WINE10_LIST "|" BURNLIGHT_EXCLUDED_WINE10)
