# zpk_add_test(NAME SOURCES... LIBS ... [LOCKS ...]): one GoogleTest program,
# its cases listed at test time (PRE_TEST) so that building never starts
# Wine. LOCKS names what its cases share with other programs' cases (a file
# in the Windows folder, say): CTest never runs two holders of one at once.
#
# A case counts as skipped only by GoogleTest's closing list of skipped
# cases: the default pattern also matches a failure whose message dumps a
# program's bytes (GoogleTest's own strings among them), and so hid it.
set(ZPK_GTEST_SKIPPED "SKIPPED . 1 test, listed below")

function(zpk_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;LOCKS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} zpk_test_support GTest::gtest_main)
  if(WIN32)
    target_link_options(${name} PRIVATE -mconsole)
  endif()
  # Only properties with a value: an empty one drops out of the list and
  # shifts every pair after it (a program without LABELS lost its LOCKS).
  set(properties TIMEOUT 120 SKIP_REGULAR_EXPRESSION "${ZPK_GTEST_SKIPPED}")
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  # Whole-program tests start setup.exe, which runs once at a time on a
  # machine (the Wine prefix is one), and most write the one uninstaller in
  # the Windows folder: they never run at once. One lock for both (a list
  # of locks would not reach the discovered tests whole).
  if("e2e" IN_LIST T_LABELS)
    set(T_LOCKS windows-uninstaller)
  endif()
  if(T_LOCKS)
    list(APPEND properties RESOURCE_LOCK "${T_LOCKS}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${properties})
endfunction()
