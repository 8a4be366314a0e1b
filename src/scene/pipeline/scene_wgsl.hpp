#pragma once

#include <string>
#include <string_view>

#include "platform/gpu/context.hpp"

namespace glint::scene {

// How the varyings that the Parts of the scene and node view want evaluated per sample are
// interpolated. Per-sample interpolation exists only at the Core feature level.
enum class Interpolation { PerSample, Centre };

// PerSample on a Core device, Centre at the Compatibility level (logged once per process).
Interpolation varying_interpolation(const gpu::Context& context);

// The attribute text for an interpolation: "@interpolate(perspective, sample)" or nothing.
std::string_view interpolation_attribute(Interpolation interpolation);

// The source with its first marker "SAMPLE_INTERPOLATION" replaced by the attribute text.
std::string with_interpolation(std::string source, Interpolation interpolation);

// The `Uniforms` struct alone, for the modules that declare their own bindings.
std::string_view uniforms_wgsl();

// PI, the GGX/Schlick lighting functions `pbr_brdf` and `pbr_fragment`, NODE_LIGHT_DIR and
// NODE_AMBIENT.
std::string_view shading_wgsl();

// `pcg2d`, the two-component integer hash.
std::string_view hash_wgsl();

// The text every scene and intro shader starts with: the `Uniforms` struct, the vertex structures
// `VertexInput`, `VertexInputSkinned`, `VertexOutput`, `VertexOutputColour` and `Bone`, the
// uniforms at group 0 binding 0, `literals` at binding 1, `BACKGROUND`, `quadtree_grid`, the
// shading library and the hash. `VertexOutput.xy` is interpolated as given.
std::string scene_prelude(Interpolation interpolation);

// `skinned_character`, the vertex stage of the walkers and of the intro's character (with
// `bone_position`, `bone_rotation` and `colour_cycle`): follows the prelude, and reads `bones`,
// which the program that calls it declares at group 0 binding 2.
std::string_view skinning_wgsl();

// `vs_main`, which stretches the unit quad over the viewport: the vertex stage of the programs
// that draw an image, after their `VertexInput` and `VertexOutput`.
std::string_view image_quad_wgsl();
// The image quad with the texture it draws at group 0 binding 0 and its sampler at binding 1.
std::string textured_image_quad_wgsl();

// The scene prelude, the image quad and `fs_main`, which copy the texture into the viewport: how
// the intro and the node view put their finished image into the frame.
std::string texture_blit_wgsl(Interpolation interpolation);

}  // namespace glint::scene
