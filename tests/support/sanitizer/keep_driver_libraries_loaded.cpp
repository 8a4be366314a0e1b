// Linked into every program of the sanitizer build that links the GPU library (see
// cmake/SanitizerSupport.cmake): before main, the driver libraries that Dawn's back ends load and
// unload again are opened once more with RTLD_NODELETE, so that they stay loaded until the process
// ends and the leak check runs while they are still there.
//
// Mesa keeps some memory for the life of a library, held by the library's statics: what its CPU
// detection found (on AMD Zen processors an array of L3 cache masks from realloc, 128 bytes per L3
// cache, in each library that holds a gallium driver: lavapipe and the DRI driver behind EGL), and
// its EGL the state of each display it has initialised. The Vulkan loader unloads lavapipe once
// Dawn has turned its adapter down; Dawn unloads glvnd's libEGL, which unloads Mesa's EGL, with its
// OpenGL back ends; and Mesa's EGL unloads the DRI driver when its display is terminated. A block
// that only an unloaded library pointed to is reported as leaked, from a module no longer there to
// be named or suppressed. Kept loaded, the libraries still hold what they keep when the check runs.

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

// Mesa's EGL loads its DRI drivers from the first folder of LIBGL_DRIVERS_PATH that has them, or
// from the folder it was built with (GLINT_MESA_DRI_DIR, found when the build is configured).
// swrast is the software rasteriser; kms_swrast, which the surfaceless platform takes, is the same
// file in Debian's Mesa, which the dynamic linker then loads once.
void keep_dri_driver_loaded() {
  std::string folders;
  if (const char* path = std::getenv("LIBGL_DRIVERS_PATH"); path != nullptr && *path != '\0') {
    folders = std::string(path) + ":";
  }
  folders += GLINT_MESA_DRI_DIR;
  std::size_t begin = 0;
  while (begin <= folders.size()) {
    std::size_t end = folders.find(':', begin);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(begin, end - begin);
    begin = end + 1;
    if (folder.empty()) continue;
    if (dlopen((folder + "/swrast_dri.so").c_str(), RTLD_LAZY | RTLD_NODELETE) != nullptr) return;
  }
}

struct KeepDriverLibrariesLoaded {
  KeepDriverLibrariesLoaded() {
    dlopen("libvulkan_lvp.so", RTLD_LAZY | RTLD_NODELETE);
    dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NODELETE);
    keep_dri_driver_loaded();
  }
};

const KeepDriverLibrariesLoaded keep_driver_libraries_loaded;

}  // namespace
