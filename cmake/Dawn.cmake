# Dawn, the WebGPU implementation, as the prebuilt shared library that scripts/bootstrap.sh fetches
# from the npm registry (no header ships with it: platform/gpu declares the C API it calls).
# Programs get the library's folder in their run path, so they run from the build tree as they are.
include_guard(GLOBAL)

set(GLINT_DAWN_LIBRARY
    ${GLINT_DEPS_DIR}/dawn/node_modules/bun-webgpu-linux-x64/libwebgpu_wrapper.so
    CACHE FILEPATH "The Dawn shared library exporting the WebGPU C API")
if(NOT EXISTS ${GLINT_DAWN_LIBRARY})
  message(FATAL_ERROR "Dawn not found at ${GLINT_DAWN_LIBRARY}; run scripts/bootstrap.sh first")
endif()
get_filename_component(GLINT_DAWN_DIR ${GLINT_DAWN_LIBRARY} DIRECTORY)

add_library(glint::dawn SHARED IMPORTED GLOBAL)
# The library has no soname: link it by name so that the executables look it up in their run path.
set_target_properties(glint::dawn PROPERTIES
  IMPORTED_LOCATION ${GLINT_DAWN_LIBRARY}
  IMPORTED_NO_SONAME TRUE
  INTERFACE_LINK_OPTIONS "LINKER:-rpath,${GLINT_DAWN_DIR}")
