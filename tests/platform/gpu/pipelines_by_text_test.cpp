// The render pipelines kept by shader text: found by the same string or by an equal text, the one
// used longest ago making room, and never one in use in the current frame.

#include "platform/gpu/pipelines_by_text.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace glint::gpu {
namespace {

std::shared_ptr<const std::string> text(const char* t) {
  return std::make_shared<const std::string>(t);
}
std::shared_ptr<const RenderPipeline> pipeline() {
  return std::make_shared<const RenderPipeline>();
}

TEST(PipelinesByText, FindsAnEntryByTheSameStringOrAnEqualText) {
  PipelinesByText kept(4);
  const auto a = text("fn a() {}");
  const auto made = pipeline();
  ASSERT_NE(kept.add(a, made, 1), nullptr);

  const PipelinesByText::Entry* same = kept.find(a, 2);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->pipeline, made);
  EXPECT_EQ(same->used, 2u);
  const PipelinesByText::Entry* equal = kept.find(text("fn a() {}"), 3);
  ASSERT_NE(equal, nullptr);
  EXPECT_EQ(equal->pipeline, made);
  EXPECT_EQ(kept.find(std::string_view("fn a() {}"), 4)->used, 4u);

  EXPECT_EQ(kept.find(text("fn b() {}"), 5), nullptr);
  EXPECT_EQ(kept.find(std::shared_ptr<const std::string>{}, 5), nullptr);
}

TEST(PipelinesByText, TheEntryUsedLongestAgoMakesRoomButNoneInUseThisFrame) {
  PipelinesByText kept(3);
  const auto a = text("a"), b = text("b"), c = text("c"), d = text("d"), e = text("e");
  kept.add(a, pipeline(), 1);
  kept.add(b, pipeline(), 2);
  kept.add(c, pipeline(), 3);
  kept.find(a, 4);  // now b is the one used longest ago

  ASSERT_NE(kept.add(d, pipeline(), 5), nullptr);
  EXPECT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept.find(b, 6), nullptr);
  for (const auto& t : {a, c, d}) EXPECT_NE(kept.find(t, 6), nullptr) << *t;

  // Every entry is marked with frame 6: none of them gives its room in that frame.
  EXPECT_EQ(kept.add(e, pipeline(), 6), nullptr);
  EXPECT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept.find(e, 6), nullptr);
  ASSERT_NE(kept.add(e, pipeline(), 7), nullptr);
  EXPECT_NE(kept.find(e, 7), nullptr);
}

TEST(PipelinesByText, AFailedTextIsKeptWithoutAPipelineSoThatItIsNotTriedAgain) {
  PipelinesByText kept(2);
  const auto broken = text("fn (");
  ASSERT_NE(kept.add(broken, nullptr, 1), nullptr);
  const PipelinesByText::Entry* found = kept.find(text("fn ("), 2);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->pipeline, nullptr);
}

}  // namespace
}  // namespace glint::gpu
