# Run by ctest before its tests (a directory's TEST_INCLUDE_FILES): registers one test per test
# suite of a GoogleTest binary, which runs the suite's tests in one process. A process of a
# sanitized binary costs a good part of a second to start and to check for leaks at its exit,
# and most tests take less than that. The list is made again when the binary or the
# settings are newer than it.
#
# Set by the including file: EXE, WORKDIR, EXCLUDE (a gtest filter of tests registered
# elsewhere, or empty), PROPS (the properties of each test, TIMEOUT among them, as a list),
# COST (empty or a number), OUT (the file of add_test calls), INCLUDER (the including file).
if(NOT EXISTS "${EXE}")
  add_test("${EXE}_NOT_BUILT" "${EXE}_NOT_BUILT")
  return()
endif()
if(NOT EXISTS "${OUT}" OR NOT "${OUT}" IS_NEWER_THAN "${EXE}" OR NOT "${OUT}" IS_NEWER_THAN "${INCLUDER}"
   OR NOT "${OUT}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  set(filter "")
  if(EXCLUDE)
    set(filter "--gtest_filter=-${EXCLUDE}")
  endif()
  execute_process(COMMAND "${EXE}" --gtest_list_tests ${filter} WORKING_DIRECTORY "${WORKDIR}"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot list the tests of ${EXE}: ${rc}\n${listing}")
  endif()
  # The test timeout is for each test of a suite: the suite's is that times its count.
  # Of several TIMEOUTs the last holds, as in set_tests_properties.
  set(per_test 300)
  list(FIND PROPS TIMEOUT at)
  while(at GREATER -1)
    math(EXPR value_at "${at} + 1")
    list(GET PROPS ${value_at} per_test)
    list(REMOVE_AT PROPS ${at} ${value_at})
    list(FIND PROPS TIMEOUT at)
  endwhile()
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(text "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(count_${suite} 0)
    elseif(line MATCHES "^  [^ ]" AND NOT line MATCHES "^  DISABLED_" AND suites)
      list(GET suites -1 suite)
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endforeach()
  foreach(suite IN LISTS suites)
    # A suite of disabled tests only runs none, as gtest runs none of them.
    if(suite MATCHES "^DISABLED_" OR count_${suite} EQUAL 0)
      continue()
    endif()
    set(run_filter "${suite}.*")
    if(EXCLUDE)
      set(run_filter "${suite}.*:-${EXCLUDE}")
    endif()
    math(EXPR timeout "${per_test} * ${count_${suite}}")
    if(timeout GREATER 1800)
      set(timeout 1800)
    endif()
    string(APPEND text "add_test([=[${suite}]=] [==[${EXE}]==] [==[--gtest_filter=${run_filter}]==])\n")
    string(APPEND text "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] TIMEOUT ${timeout}")
    foreach(p IN LISTS PROPS)
      string(APPEND text " [==[${p}]==]")
    endforeach()
    if(COST)
      string(APPEND text " COST ${COST}")
    endif()
    string(APPEND text ")\n")
  endforeach()
  file(WRITE "${OUT}" "${text}")
endif()
include("${OUT}")
