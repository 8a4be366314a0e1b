/*
 * Checks that Handle is move-only and releases its object once through its last owner. The release
 * function logs each pointer it receives to a namespace vector, which SetUp clears so each test
 * sees only its own releases. A separate test covers the conversions between WGPUStringView and
 * string views.
 */
#include "platform/gpu/handle.hpp"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace glint::gpu {
namespace {

// Release calls seen, in order.
std::vector<int*> released;
void record_release(int* object) { released.push_back(object); }
using Counted = Handle<int*, record_release>;

// Copying is rejected at compile time, so ownership can only move.
static_assert(!std::is_copy_constructible_v<Counted> && !std::is_copy_assignable_v<Counted>);
static_assert(std::is_nothrow_move_constructible_v<Counted> &&
              std::is_nothrow_move_assignable_v<Counted>);

class HandleTest : public ::testing::Test {
 protected:
  void SetUp() override { released.clear(); }
  int a = 1, b = 2;
};

TEST_F(HandleTest, EachObjectIsReleasedExactlyOnceByItsLastOwner) {
  {
    Counted first(&a);
    Counted moved(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(moved.get(), &a);
    Counted empty;
    EXPECT_FALSE(empty);
  }
  // Only &a is logged: the moved-from handle and the empty handle release nothing when they go out
  // of scope.
  EXPECT_EQ(released, (std::vector<int*>{&a}));
}

TEST_F(HandleTest, MoveAssignmentReleasesTheObjectItReplaces) {
  Counted target(&a);
  Counted source(&b);
  target = std::move(source);
  EXPECT_EQ(released, (std::vector<int*>{&a}));
  EXPECT_EQ(target.get(), &b);
  EXPECT_FALSE(source);

  Counted& self = target;
  target = std::move(self);  // moving into itself keeps the object
  EXPECT_EQ(target.get(), &b);
  EXPECT_EQ(released.size(), 1u);

  target.reset();
  // The second reset acts on an already empty handle and logs nothing more.
  target.reset();
  EXPECT_EQ(released, (std::vector<int*>{&a, &b}));
}

TEST(StringView, ConvertsBothWays) {
  EXPECT_EQ(from_wgpu(WGPUStringView{}), "");  // null
  EXPECT_EQ(from_wgpu(WGPUStringView{"terminated", SIZE_MAX}), "terminated");
  EXPECT_EQ(from_wgpu(WGPUStringView{"with length", 4}), "with");
  // Built from a pointer, the view stops at the embedded zero and holds "abc". Its slice "ab" is
  // carried by explicit length 2, not by a terminator.
  std::string_view text = "abc\0def";
  WGPUStringView view = to_wgpu(text.substr(0, 2));
  EXPECT_EQ(view.length, 2u);
  EXPECT_EQ(from_wgpu(view), "ab");
}

}  // namespace
}  // namespace glint::gpu
