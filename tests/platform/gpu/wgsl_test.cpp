/*
 * Tests compile_wgsl on a device from the GpuTest fixture. A valid module is proven by rendering
 * with it. Every parse, resolve or validation fault must come back as an error string led by
 * line:column, never as an abort. Each language extension must compile exactly when the adapter
 * offers its feature. The result converts to bool and holds either a ShaderModule or, through
 * error(), the message.
 */
#include "platform/gpu/wgsl.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/gpu/gpu_fixture.hpp"

namespace glint::gpu {
namespace {

class CompileWgslTest : public testing::GpuTest {};

// Draws a full-screen triangle from vertex indices 0 to 2 and a constant orange fragment, needing
// no bindings or vertex buffers.
constexpr std::string_view kValid = R"(
@vertex fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
  let x = f32(i & 1u) * 4.0 - 1.0;
  let y = f32(i >> 1u) * 4.0 - 1.0;
  return vec4(x, y, 0.0, 1.0);
}
@fragment fn fs_main() -> @location(0) vec4<f32> {
  return vec4(1.0, 0.5, 0.0, 1.0);
}
)";

TEST_F(CompileWgslTest, ValidTextGivesAModuleThatRenders) {
  auto module = compile_wgsl(context(), kValid);
  ASSERT_TRUE(module) << module.error();
  ASSERT_TRUE(*module);
  Image image = testing::render_offscreen(context(), module->get(), 4, 4);
  // Green 0.5 stored in an 8-bit unorm target is 0.5 × 255 = 127.5, which reads back as 128.
  EXPECT_EQ(image.pixel(1, 1), (std::array<uint8_t, 4>{255, 128, 0, 255}));
}

TEST_F(CompileWgslTest, ErrorsCarryLineAndColumnAndNothingAborts) {
  struct Case {
    std::string_view source;
    std::string_view prefix;  // line:column of the fault
    std::string_view words;   // part of the compiler's message
  };
  const Case cases[] = {
      // Unresolved name on line 3, column 10.
      {"fn f() -> f32 {\n  let a = 1.0;\n  return foo;\n}\n", "3:10", "foo"},
      // Parse error: missing semicolon before the closing brace on line 1.
      {"fn g() { let b = 2.0 }", "1:", ""},
      // Type error: a bool assigned to an f32.
      {"\nfn h() {\n  var c: f32 = true;\n}\n", "3:", "bool"},
  };
  for (const Case& c : cases) {
    auto module = compile_wgsl(context(), c.source);
    ASSERT_FALSE(module) << c.source;
    const std::string& text = module.error();
    // Every message starts with digits, a colon, digits and a space.
    EXPECT_THAT(text, ::testing::ContainsRegex("^[0-9]+:[0-9]+ "));
    // rfind at position 0 is a starts-with test: only a match at the very start returns 0.
    EXPECT_EQ(text.rfind(c.prefix, 0), 0u) << text;
    // An empty words part, as in the parse case, is found at position 0 and so always passes.
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
  }
}

TEST_F(CompileWgslTest, ValidationErrorsAreReportedLikeParseErrors) {
  // Parses, but the fragment output type is not allowed at a location.
  auto module =
      compile_wgsl(context(), "@fragment fn fs_main() -> @location(0) bool { return true; }");
  ASSERT_FALSE(module);
  EXPECT_THAT(module.error(), ::testing::ContainsRegex("^1:[0-9]+ "));
}

TEST_F(CompileWgslTest, EveryExtensionOfTheAdaptersFeaturesIsAllowed) {
  // An extension compiles exactly when the adapter offers its feature: the device has them all.
  struct Case {
    WGPUFeatureName feature;
    std::string_view source;
  };
  const Case cases[] = {
      {WGPUFeatureName::ShaderF16, "enable f16;\nfn f() -> f16 { return 1.0h; }\n"},
      {WGPUFeatureName::ClipDistances,
       "enable clip_distances;\nstruct O { @builtin(position) p: vec4<f32>,\n"
       "  @builtin(clip_distances) c: array<f32, 1> }\n"
       "@vertex fn vs_main() -> O { return O(vec4(0.0), array<f32, 1>(1.0)); }\n"},
      {WGPUFeatureName::DualSourceBlending,
       "enable dual_source_blending;\nstruct O { @location(0) @blend_src(0) a: vec4<f32>,\n"
       "  @location(0) @blend_src(1) b: vec4<f32> }\n"
       "@fragment fn fs_main() -> O { return O(vec4(1.0), vec4(0.5)); }\n"},
      {WGPUFeatureName::Subgroups, "enable subgroups;\n"},
  };
  // Counts the features the adapter offers. Without at least one, the loop would only prove
  // refusals.
  int offered = 0;
  for (const Case& c : cases) {
    const bool has = context().has_feature(c.feature);
    offered += has ? 1 : 0;
    auto module = compile_wgsl(context(), c.source);
    // Success must match the feature's presence either way: present features must be enabled on
    // the device, and absent ones must be refused.
    EXPECT_EQ(bool(module), has) << c.source << (module ? "" : module.error());
  }
  EXPECT_GT(offered, 0) << "no adapter feature to prove the device has";
}

}  // namespace
}  // namespace glint::gpu
