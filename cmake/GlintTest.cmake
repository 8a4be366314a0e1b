# The environment every test of the sanitizer build runs in: leak detection on, with the leaks of
# libraries outside the project suppressed by library. Tests registered by hand add it too.
set(GLINT_TEST_SANITIZER_ENV)
if(GLINT_SANITIZE)
  set(GLINT_TEST_SANITIZER_ENV "ASAN_OPTIONS=detect_leaks=1"
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp")
endif()

# glint_test(name SOURCES source... LIBS lib... [LABELS label...] [ENV VAR=value...])
# One GoogleTest executable, registered with ctest test by test.
function(glint_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE glint_options ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set(props)
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  set(env ${ARG_ENV} ${GLINT_TEST_SANITIZER_ENV})
  if(env)
    list(APPEND props ENVIRONMENT "${env}")
  endif()
  if(props)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
