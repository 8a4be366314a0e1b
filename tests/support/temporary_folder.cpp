/*
 * Makes test folders below the temporary directory with mkdtemp and removes them with
 * std::filesystem, and makes one of them the working directory for the life of a
 * TemporaryWorkingDirectory. A failure leaves the path empty, which each destructor takes to mean
 * there is nothing to undo.
 */
#include "support/temporary_folder.hpp"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace glint::testing {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder(std::string_view prefix) {
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  if (error) return;
  std::string pattern = (temporary / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  if (path.empty()) return;
  std::error_code ignored;
  // The owner's permissions are added back first, since remove_all cannot delete inside a folder
  // that a test made unreadable or unwritable.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path, ignored);
}

TemporaryWorkingDirectory::TemporaryWorkingDirectory(std::string_view prefix) : folder_(prefix) {
  if (folder_.path.empty()) return;
  previous_ = fs::current_path();
  fs::current_path(folder_.path);
}

TemporaryWorkingDirectory::~TemporaryWorkingDirectory() {
  if (previous_.empty()) return;
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace glint::testing
