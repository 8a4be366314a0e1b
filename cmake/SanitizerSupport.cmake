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
