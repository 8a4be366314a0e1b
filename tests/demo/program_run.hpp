#pragma once

// The real program as a user runs it, for the end-to-end tests: a fresh working folder, the
// program started in it with its output collected, and what its screenshots show.

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/readback.hpp"
#include "support/temporary_folder.hpp"

namespace glint::demo::testing {

// A fresh folder, removed with everything in it at the end.
using glint::testing::TemporaryFolder;

// A program running in a working directory, its standard output and error collected; killed at
// the end when it has not ended by then. Its environment is the test's, without the variables
// named in `unset_environment` and with those of `set_environment` ("NAME=value") set.
class Program {
 public:
  Program(const std::filesystem::path& executable, const std::filesystem::path& folder,
          const std::vector<std::string>& unset_environment = {},
          const std::vector<std::string>& set_environment = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  std::string out() const;
  std::string err() const;
  // Waits until standard output holds `text` `times` times.
  bool wait_for_output(const std::string& text, std::chrono::seconds timeout, int times = 1);
  // The same for standard error.
  bool wait_for_error(const std::string& text, std::chrono::seconds timeout, int times = 1);
  bool exited();
  // The exit status, or nothing when the program has not ended in time (or was killed).
  std::optional<int> wait_exit(std::chrono::seconds timeout);
  static int count(const std::string& haystack, const std::string& needle);

 private:
  void collect(int fd, std::string& into);
  // Waits until standard error (or output) holds `text` `times` times.
  bool wait_for_text(bool error, const std::string& text, std::chrono::seconds timeout, int times);

  pid_t pid_ = -1;
  std::optional<int> status_;
  mutable std::mutex mutex_;
  std::string out_, err_;
  std::vector<std::thread> readers_;
};

using Rgb = std::array<std::uint8_t, 3>;

// The bounding box of the pixels of one exact colour, and how many there are.
struct Region {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int pixels = 0;
  int centre_x() const { return (x0 + x1) / 2; }
  int centre_y() const { return (y0 + y1) / 2; }
};
Region region_of(const gpu::Image& image, Rgb colour);

// How many distinct colours the image shows (a blank or a flat frame shows few).
std::size_t colours(const gpu::Image& image);

// The title screen's success button, "begin".
inline constexpr Rgb begin_colour{0x12, 0x66, 0x4f};
// The title screen's dark container.
inline constexpr Rgb title_background{17, 17, 17};

// Polls screenshots (`screen.grab()`) until `seen` holds, or the timeout passes.
template <class Screen, class Seen>
std::optional<gpu::Image> wait_for_screen(
    const Screen& screen, std::chrono::seconds timeout, Seen seen,
    std::chrono::milliseconds pause = std::chrono::milliseconds(100)) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    gpu::Image shot = screen.grab();
    if (seen(shot)) return shot;
    std::this_thread::sleep_for(pause);
  }
  return std::nullopt;
}

// Writes the image as `name` into GLINT_SCREENSHOT_DIR when that is set.
void keep(const gpu::Image& image, const std::string& name);

// Real input through the X server's test extension: runs xdotool with the arguments, a failure
// of the test when it does not succeed.
void xdotool(const std::string& arguments);
// A point as xdotool's arguments: "x y".
std::string at(int x, int y);

}  // namespace glint::demo::testing
