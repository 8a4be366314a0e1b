/*
 * Starts an executable as a child process with pipes on its standard output and error. Two reader
 * threads append what arrives to strings under one mutex, and callers poll those strings or the
 * exit status. The destructor kills a child that is still running, then joins the readers, which
 * stop once the pipes close. Free helpers inspect screenshots (a colour's bounding box and a
 * sampled count of distinct colours), save frames, and drive xdotool.
 */
#include "program_run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

namespace glint::demo::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

Program::Program(const fs::path& executable, const fs::path& folder,
                 const std::vector<std::string>& unset_environment,
                 const std::vector<std::string>& set_environment) {
  int out[2], err[2];
  // O_CLOEXEC keeps the pipe ends out of the exec'd program, but dup2 clears that flag on
  // descriptors 1 and 2, so only those two survive the exec.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) std::abort();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // A failed chdir or exec exits with 127, which wait_exit then reports as the status.
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    for (const std::string& name : unset_environment) ::unsetenv(name.c_str());
    for (const std::string& variable : set_environment) {
      // Splits at the first '=', so a value may itself contain '='.
      const std::size_t equals = variable.find('=');
      ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    ::execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent's write ends are closed above, so each reader sees end of file once the child's
  // copies close.
  readers_.emplace_back([this, fd = out[0]] { collect(fd, out_); });
  readers_.emplace_back([this, fd = err[0]] { collect(fd, err_); });
}

Program::~Program() {
  if (!status_) {
    ::kill(pid_, SIGKILL);
    // Reaps the killed child; status_ is set by exited() inside wait_exit.
    wait_exit(10s);
  }
  for (auto& r : readers_) r.join();
}

std::string Program::out() const {
  std::lock_guard lock(mutex_);
  return out_;
}

std::string Program::err() const {
  std::lock_guard lock(mutex_);
  return err_;
}

bool Program::wait_for_output(const std::string& text, std::chrono::seconds timeout, int times) {
  return wait_for_text(false, text, timeout, times);
}

bool Program::wait_for_error(const std::string& text, std::chrono::seconds timeout, int times) {
  return wait_for_text(true, text, timeout, times);
}

bool Program::wait_for_text(bool error, const std::string& text, std::chrono::seconds timeout,
                            int times) {
  const auto holds = [&] { return count(error ? err() : out(), text) >= times; };
  const auto until = Clock::now() + timeout;
  while (Clock::now() < until) {
    if (holds()) return true;
    // Checks once more after exit, since output collected by then may satisfy the wait.
    if (exited()) return holds();
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

bool Program::exited() {
  if (status_) return true;
  int status = 0;
  // WNOHANG returns 0 while the child runs. Once the child is reaped, the status is cached and
  // waitpid is never called again for it.
  if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  return status_.has_value();
}

std::optional<int> Program::wait_exit(std::chrono::seconds timeout) {
  const auto until = Clock::now() + timeout;
  while (!exited() && Clock::now() < until) std::this_thread::sleep_for(50ms);
  // A child ended by a signal fails WIFEXITED and gives nullopt.
  if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
  return WEXITSTATUS(*status_);
}

int Program::count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  // The search resumes one past each match, so overlapping matches count: "aa" appears twice in
  // "aaa".
  for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

void Program::collect(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    // The lock covers only the append, so out() and err() can copy while read blocks.
    std::lock_guard lock(mutex_);
    into.append(buffer, std::size_t(got));
  }
  ::close(fd);
}

Region region_of(const gpu::Image& image, Rgb colour) {
  Region r;
  for (unsigned y = 0; y < image.height; ++y) {
    for (unsigned x = 0; x < image.width; ++x) {
      const auto p = image.pixel(x, y);
      if (p[0] != colour[0] || p[1] != colour[1] || p[2] != colour[2]) continue;
      ++r.pixels;
      // If no pixel matches, pixels stays 0 and the box stays inverted (x0 = 1<<30, x1 = -1).
      r.x0 = std::min(r.x0, int(x));
      r.y0 = std::min(r.y0, int(y));
      r.x1 = std::max(r.x1, int(x));
      r.y1 = std::max(r.y1, int(y));
    }
  }
  return r;
}

std::size_t colours(const gpu::Image& image) {
  std::map<std::uint32_t, int> seen;
  // A step of 28 bytes samples every 7th RGBA pixel. Alpha is ignored, and each key packs R<<16 |
  // G<<8 | B.
  for (std::size_t i = 0; i < image.rgba.size(); i += 4 * 7)
    seen[std::uint32_t(image.rgba[i]) << 16 | std::uint32_t(image.rgba[i + 1]) << 8 |
         image.rgba[i + 2]]++;
  return seen.size();
}

void keep(const gpu::Image& image, const std::string& name) {
  if (const char* dir = std::getenv("GLINT_SCREENSHOT_DIR")) {
    fs::create_directories(dir);
    EXPECT_TRUE(gpu::write_png(fs::path(dir) / name, image)) << name;
  }
}

void xdotool(const std::string& arguments) {
  // A failing ASSERT here returns only from xdotool; the calling test continues.
  ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

// For example, at(10, 20) gives "10 20".
std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

}  // namespace glint::demo::testing
