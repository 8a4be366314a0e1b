/*
 * Checks that copying a Loaded message deep-copies its boxed script: the two scripts have
 * different addresses, and clearing the copy's texts leaves the original's one text and output 7.
 */
#include "demo/demo_message.hpp"

#include <gtest/gtest.h>

namespace glint::demo {
namespace {

TEST(DemoMessage, ACopiedLoadedMessageOwnsAScriptOfItsOwn) {
  AnimatedGraph script;
  script.output = 7;
  script.texts.push_back(AnimatedText{});
  DemoMessage first = message::Loaded{Box<AnimatedGraph>(script)};
  DemoMessage second = first;
  auto& a = std::get<message::Loaded>(first).script;
  auto& b = std::get<message::Loaded>(second).script;
  EXPECT_NE(&*a, &*b);
  b->texts.clear();
  EXPECT_EQ(a->texts.size(), 1u);
  EXPECT_EQ(a->output, 7u);
}

}  // namespace
}  // namespace glint::demo
