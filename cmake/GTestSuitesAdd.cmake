# Run by ctest before the tests (see brindle_add_test_suites): lists the tests
# of one gtest executable and writes one ctest entry per test suite into
# CTEST_FILE. Each entry runs the suite's tests in one process, with gtest's
# output naming every test that failed.
#
# Input: TEST_EXECUTABLE, CTEST_FILE, TEST_PREFIX (put before each suite name:
# two executables may hold suites of the same name), TEST_PROPERTIES
# (name;value pairs).

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE listing_result
  TIMEOUT 60)
if(NOT listing_result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${listing_result}):\n"
                      "${listing}\n${listing_errors}")
endif()

# --gtest_list_tests prints "Suite." (typed and value-parameterised suites add
# a "# TypeParam = ..." comment) followed by one indented line per test.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" listing "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS listing)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(enabled_${suite} 0)
    set(count_${suite} 0)
  elseif(suite AND line MATCHES "^  ([^ ]+)")
    math(EXPR count_${suite} "${count_${suite}} + 1")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
      math(EXPR enabled_${suite} "${enabled_${suite}} + 1")
    endif()
  endif()
endforeach()

# Larger suites get a higher cost so that ctest starts them first and the
# short ones fill the cores at the end; a later run uses measured times.
set(script "")
foreach(suite IN LISTS suites)
  set(name "${TEST_PREFIX}${suite}")
  string(APPEND script
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES COST ${count_${suite}}")
  foreach(item IN LISTS TEST_PROPERTIES)
    string(APPEND script " [==[${item}]==]")
  endforeach()
  if(enabled_${suite} EQUAL 0)
    string(APPEND script " DISABLED TRUE")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
