#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace glint::testing {

// A fresh folder below the system's temporary folder, named `prefix` and six random characters,
// removed with everything in it at the end (even where a test took the folder's own permissions
// away). `path` is empty where the folder could not be made.
struct TemporaryFolder {
  std::filesystem::path path;
  explicit TemporaryFolder(std::string_view prefix);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
};

// A fresh temporary folder that is the working directory for as long as this lives; at the end
// the working directory is the one before again and the folder is removed. `path()` is empty
// (and the working directory unchanged) where the folder could not be made.
class TemporaryWorkingDirectory {
 public:
  explicit TemporaryWorkingDirectory(std::string_view prefix);
  ~TemporaryWorkingDirectory();
  TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
  TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;

  const std::filesystem::path& path() const { return folder_.path; }

 private:
  TemporaryFolder folder_;
  std::filesystem::path previous_;
};

// The whole of a file a test wrote or had written, as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace glint::testing
