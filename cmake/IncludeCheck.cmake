# glint_include_check(NAME test-name)
#
# Registers a ctest that checks that every target links what it includes. `src/` is on every
# include path, so a target could include another target's header and compile without declaring
# the dependency; the test reads the `#include "..."` lines of every source of every target of the
# project (and of every header a target owns) and requires the target that owns each included
# project header to be the including target itself or among its link dependencies: what it links,
# and what those export, transitively (a PRIVATE dependency of a dependency does not count).
#
# A header belongs to the target that compiles the source beside it of the same name
# (foo.hpp to the target of foo.cpp), or that lists it among its sources; a generated header to the
# target whose include directory holds it; any other header to the targets made in the nearest
# folder above it that makes targets (to any one of them where there are several: list such a
# header in one target's sources to pin it).
#
# Call it once, after every target is defined. The test reads the sources when it runs, so edits
# to includes need no reconfigure; new targets and sources do.
function(glint_include_check)
  cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
  set(targets "")
  set(dirs "${CMAKE_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${sub})
    get_property(made DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS made)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$")
        list(APPEND targets ${target})
      endif()
    endforeach()
  endwhile()

  set(manifest "${CMAKE_BINARY_DIR}/${ARG_NAME}_manifest.cmake")
  set(text "set(GLINT_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")\nset(GLINT_BINARY_DIR \"${CMAKE_BINARY_DIR}\")\n")
  string(APPEND text "set(GLINT_TARGETS \"${targets}\")\n")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(sources "")
    set(links "")
    set(includes "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(raw ${target} SOURCES)
      foreach(source IN LISTS raw)
        if(source MATCHES "^\\$<")
          continue()
        endif()
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        list(APPEND sources "${source}")
      endforeach()
      get_target_property(raw ${target} LINK_LIBRARIES)
      if(raw)
        list(APPEND links ${raw})
      endif()
      get_target_property(raw ${target} INCLUDE_DIRECTORIES)
      if(raw)
        list(APPEND includes ${raw})
      endif()
    endif()
    get_target_property(exported ${target} INTERFACE_LINK_LIBRARIES)
    if(NOT exported)
      set(exported "")
    endif()
    get_target_property(raw ${target} INTERFACE_INCLUDE_DIRECTORIES)
    if(raw)
      list(APPEND includes ${raw})
    endif()
    list(FILTER includes EXCLUDE REGEX "\\$<")
    # Brackets keep generator expressions such as $<LINK_ONLY:...> as they are.
    string(APPEND text
      "set(GLINT_T_${target}_dir [==[${source_dir}]==])\n"
      "set(GLINT_T_${target}_sources [==[${sources}]==])\n"
      "set(GLINT_T_${target}_links [==[${links}]==])\n"
      "set(GLINT_T_${target}_exports [==[${exported}]==])\n"
      "set(GLINT_T_${target}_includes [==[${includes}]==])\n")
  endforeach()
  file(WRITE "${manifest}" "${text}")

  add_test(NAME ${ARG_NAME}
           COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest}
                   -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake)
endfunction()
