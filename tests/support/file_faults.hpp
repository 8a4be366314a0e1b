#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// Faults of the file system for the tests of code that uses it, made where that code calls the
// system. The test program that links file_faults.cpp gets its own definitions of open, rename,
// fchmod and readdir in place of the C library's (for the program's own calls and the C++
// library's): they pass every call on to the C library's, but for the ones a test has asked to
// change. Meant for one test at a time; a test undoes what it asked for before it ends.
namespace glint::testing::file_faults {

// The next rename waits, once it has been called, until release_rename() or, should the test
// not release it, until `at_most` has passed; then it renames.
void hold_next_rename(std::chrono::milliseconds at_most = std::chrono::minutes(1));
// Waits up to `timeout` for the held rename to be called; true once it waits.
bool wait_for_held_rename(std::chrono::milliseconds timeout);
// Whether the held rename still waits.
bool rename_held();
void release_rename();

// While on, fchmod fails with EPERM and changes nothing.
void fail_fchmod(bool on);

// While set, reading a folder (readdir) gives that many more entries, then fails with EIO.
void fail_readdir_after(std::optional<int> entries);

// Just before the next open of exactly `path` for reading only, `change` runs (it may swap
// another file in under that name). An empty `change` takes back what was asked for.
void before_next_read_open(std::string path, std::function<void()> change);

}  // namespace glint::testing::file_faults
