/*
 * Checks that Box has value semantics: each copy owns a separate value, moving or calling take()
 * leaves the source empty, and copying an empty box gives an empty box.
 */
#include "core/box.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glint {
namespace {

TEST(Box, ACopyOwnsItsOwnValue) {
  Box<std::vector<std::string>> a(std::vector<std::string>{"one", "two"});
  Box<std::vector<std::string>> b = a;
  b->push_back("three");
  EXPECT_EQ(a->size(), 2u);
  EXPECT_EQ(b->size(), 3u);
  a = b;
  EXPECT_EQ(a->size(), 3u);
  // After assignment the contents match, but the two boxes still hold separate storage.
  EXPECT_NE(&*a, &*b);
}

TEST(Box, MovingAndTakingLeaveItEmpty) {
  Box<std::string> a(std::string(100, 'x'));
  const std::string* held = &*a;
  Box<std::string> b = std::move(a);
  EXPECT_FALSE(a);
  // Moving hands over the same heap value without copying it.
  EXPECT_EQ(&*b, held);
  std::string value = std::move(b).take();
  EXPECT_FALSE(b);
  EXPECT_EQ(value, std::string(100, 'x'));
  Box<std::string> copy_of_empty = b;
  EXPECT_FALSE(copy_of_empty);
  copy_of_empty = Box<std::string>(std::string("y"));
  // Assigning an empty box over a full one empties it.
  copy_of_empty = b;
  EXPECT_FALSE(copy_of_empty);
}

}  // namespace
}  // namespace glint
