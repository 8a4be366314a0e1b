# What the sanitizer build (GLINT_SANITIZE) adds for its tests' leak check, apart from the program's
# own code. Included once every target and test is defined.
#
# Every program that links the GPU library keeps Mesa's driver libraries loaded until it ends
# (tests/support/sanitizer/keep_driver_libraries_loaded.cpp says why): its object is linked into
# each of them through the GPU library's link interface.
find_path(GLINT_MESA_DRI_DIR swrast_dri.so
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib/dri NO_DEFAULT_PATH)
if(NOT GLINT_MESA_DRI_DIR)
  message(FATAL_ERROR "GLINT_SANITIZE: Mesa's swrast_dri.so was not found (libgl1-mesa-dri)")
endif()
add_library(glint_keep_driver_libraries_loaded OBJECT
            ${CMAKE_SOURCE_DIR}/tests/support/sanitizer/keep_driver_libraries_loaded.cpp)
target_compile_definitions(glint_keep_driver_libraries_loaded
                           PRIVATE GLINT_MESA_DRI_DIR="${GLINT_MESA_DRI_DIR}")
target_link_libraries(glint_keep_driver_libraries_loaded PRIVATE glint_options)
target_link_libraries(glint_platform_gpu
                      INTERFACE $<TARGET_OBJECTS:glint_keep_driver_libraries_loaded>)

# Every program that links the window shell makes SDL's allocations through functions that take
# those SDL makes while libwayland-client hands it an event out of the leak check
# (tests/support/sanitizer/sdl_wayland_allocations.cpp says why).
pkg_check_modules(GLINT_SANITIZER_SDL2 REQUIRED IMPORTED_TARGET sdl2)
add_library(glint_sdl_wayland_allocations OBJECT
            ${CMAKE_SOURCE_DIR}/tests/support/sanitizer/sdl_wayland_allocations.cpp)
target_link_libraries(glint_sdl_wayland_allocations PRIVATE glint_options
                      PkgConfig::GLINT_SANITIZER_SDL2)
target_link_libraries(glint_platform_ui
                      INTERFACE $<TARGET_OBJECTS:glint_sdl_wayland_allocations>)

# A leak of the program's own code from an SDL callback is reported, suppressions and all.
if(GLINT_TESTS)
  add_executable(sanitizer_leak_through_sdl
                 ${CMAKE_SOURCE_DIR}/tests/support/sanitizer/leak_through_sdl.cpp)
  target_link_libraries(sanitizer_leak_through_sdl PRIVATE glint_options
                        PkgConfig::GLINT_SANITIZER_SDL2)
  add_test(NAME sanitizer.leak_through_sdl_is_reported COMMAND sanitizer_leak_through_sdl)
  glint_test_environment(sanitizer.leak_through_sdl_is_reported SDL_AUDIODRIVER=dummy)
  set_tests_properties(sanitizer.leak_through_sdl_is_reported PROPERTIES
                       PASS_REGULAR_EXPRESSION "Direct leak of 100 byte\\(s\\) in 1 object")
endif()
