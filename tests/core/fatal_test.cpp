/*
 * Checks that fatal writes exactly its message plus a newline and then aborts.
 */
#include "core/fatal.hpp"

#include <gtest/gtest.h>

namespace glint {
namespace {

TEST(FatalDeathTest, WritesTheMessageAndAborts) {
  EXPECT_DEATH(fatal("Default shader is invalid!"), "^Default shader is invalid!\n$");
}

}  // namespace
}  // namespace glint
