# Read by CTest before it runs the tests: lists the cases of one GoogleTest program and adds one
# test a suite, which runs the suite's cases in one process (`--gtest_filter=<suite>.*`).
# Set by the file that includes this one: PROGRAM, WORKING_DIRECTORY, TIMEOUT.
if(NOT EXISTS "${PROGRAM}")
  # Not built: the test that names it fails and says so, as CTest does for a missing program.
  add_test("${PROGRAM}_NOT_BUILT" "${PROGRAM}")
  return()
endif()
execute_process(
  COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE listed
  TIMEOUT 120)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${listed}):\n${listing}${listing_errors}")
endif()

# A suite's line is its name and a dot at the line's start (a typed suite's "  # TypeParam"
# may follow); its cases' lines start with spaces. Names hold no semicolon, so the comments'
# ones can go before the text is split into lines.
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${suite}" "${PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}" PROPERTIES WORKING_DIRECTORY "${WORKING_DIRECTORY}"
                                               TIMEOUT "${TIMEOUT}")
  endif()
endforeach()
