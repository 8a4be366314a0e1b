# cmake -DSOURCE_DIR=<repository> -DGIT=<git> -DCLANG_FORMAT=<clang-format> -P check_format.cmake
#
# Every C and C++ file that git tracks is formatted as the repository's .clang-format says: fails,
# naming each file and line that clang-format would change, when one is not. Format a file with
# `clang-format -i <file>`.
execute_process(COMMAND ${GIT} ls-files -- *.c *.cc *.cpp *.h *.hpp
                WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE files
                RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "git ls-files failed in ${SOURCE_DIR}")
endif()
string(REGEX REPLACE "\n$" "" files "${files}")
string(REPLACE "\n" ";" files "${files}")
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no C or C++ file is tracked in ${SOURCE_DIR}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
                WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE formatted)
if(NOT formatted EQUAL 0)
  message(FATAL_ERROR "clang-format would change the files above (clang-format -i <file>)")
endif()
message(STATUS "${count} files formatted as .clang-format says")
