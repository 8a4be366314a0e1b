# cmake -DBUILD_DIR=<build> -DPREFIX=<folder> -P installed_program_test.cmake
# Installs the program into a fresh folder and starts it there without a display.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(program "${PREFIX}/bin/glintmoor")
file(READ_ELF "${program}" RUNPATH runpath)
if(NOT runpath STREQUAL "$ORIGIN")
  message(FATAL_ERROR "the installed program's run path is '${runpath}', not its own folder")
endif()
if(NOT EXISTS "${PREFIX}/bin/libwebgpu_wrapper.so")
  message(FATAL_ERROR "Dawn is not installed beside the program")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                        "LD_DEBUG=libs" "${program}"
                WORKING_DIRECTORY "${PREFIX}"
                RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 60)
if(NOT err MATCHES "trying file=${PREFIX}/bin/libwebgpu_wrapper.so")
  message(FATAL_ERROR "Dawn was not loaded from beside the program:\n${err}")
endif()
string(REGEX REPLACE "(^|\n) *[0-9]+:[^\n]*" "" said "${err}")
string(STRIP "${said}" said)
if(NOT status EQUAL 1 OR NOT said MATCHES "^Error: ")
  message(FATAL_ERROR "expected \"Error: \" and status 1, got status ${status}: ${said}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
