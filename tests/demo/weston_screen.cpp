/*
 * Takes a Weston screenshot by running weston-screenshooter in a child process inside a temporary
 * folder and waiting for it to finish. It then decodes the first PNG found there into RGBA; any
 * failed step gives an empty image.
 */
#include "weston_screen.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "program_run.hpp"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace glint::demo::testing {

namespace fs = std::filesystem;

gpu::Image WestonScreen::grab() const {
  // The tool writes wayland-screenshot-<time>.png into its working directory.
  TemporaryFolder folder("glintmoor-e2e");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // Exit code 127 on a failed chdir or exec makes the parent's status check fail, so no folder
    // is read that the tool never wrote to.
    if (::chdir(folder.path.c_str()) != 0) ::_exit(127);
    ::execlp("weston-screenshooter", "weston-screenshooter", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return {};
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.path)) {
    if (entry.path().extension() != ".png") continue;
    int width = 0, height = 0, channels = 0;
    // Asking stb for 4 channels yields RGBA whatever the file's layout, so the copy is width ×
    // height × 4 bytes.
    stbi_uc* pixels = stbi_load(entry.path().c_str(), &width, &height, &channels, 4);
    if (pixels == nullptr) return {};
    gpu::Image image{uint32_t(width), uint32_t(height),
                     std::vector<uint8_t>(pixels, pixels + std::size_t(width) * height * 4)};
    stbi_image_free(pixels);
    return image;
  }
  return {};
}

}  // namespace glint::demo::testing
