# glint_test(name SOURCES source... LIBS lib... [LABELS label...] [ENV VAR=value...])
# One GoogleTest executable, registered with ctest test by test. Under GLINT_SANITIZE every test
# also runs with GLINT_SANITIZER_ENV: leak detection on, the leak suppressions of scripts/lsan.supp
# (reports from libraries outside the project) and undefined behaviour stopping the test.
function(glint_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE glint_options ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(ARG_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
  set(env ${ARG_ENV})
  if(GLINT_SANITIZE)
    list(APPEND env ${GLINT_SANITIZER_ENV})
  endif()
  if(env)
    # Test discovery passes its PROPERTIES on as single words, which splits a list of variables;
    # so the environment is set on the discovered tests (listed in <name>_TESTS) once ctest has
    # read them.
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
    file(WRITE "${script}"
         "if(${name}_TESTS)\n"
         "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
endfunction()

# glint_test_environment(test [VAR=value...]): the environment of a test registered with add_test
# (one that runs a program of the project some other way), with GLINT_SANITIZER_ENV added under
# GLINT_SANITIZE as glint_test adds it.
function(glint_test_environment test)
  set(env ${ARGN})
  if(GLINT_SANITIZE)
    list(APPEND env ${GLINT_SANITIZER_ENV})
  endif()
  if(env)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()

# The sanitizer environment of a test run. intercept_tls_get_addr=0: GCC 12's runtime takes a
# dynamic TLS block that begins 16 bytes past a page boundary for one laid out as glibc 2.19 did,
# reads a range from the bytes before it and crashes the leak check scanning that ("Tracer caught
# signal 11"), wherever the libraries loaded happen to put such a block. Without the interception
# nothing is lost: the leak check takes every block the dynamic linker allocates, dynamic TLS among
# them, as reachable and scans it.
set(GLINT_SANITIZER_ENV ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0
                        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
if(EXISTS ${CMAKE_SOURCE_DIR}/scripts/lsan.supp)
  list(APPEND GLINT_SANITIZER_ENV LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp)
endif()
