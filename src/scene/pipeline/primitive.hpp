#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "character/skeleton.hpp"
#include "core/inline_vec.hpp"
#include "platform/ui/shader_primitive.hpp"
#include "scene/pipeline/capacities.hpp"
#include "scene/pipeline/goal_instance.hpp"
#include "scene/pipeline/scene_buffer_size.hpp"
#include "scene/pipeline/uniforms.hpp"
#include "scene/pipeline/versioned_shader.hpp"

namespace glint::scene {

// What the scene hands the renderer for one frame. It owns copies of everything (the shader
// module shared), so the renderer needs nothing of the scene state. The literal and bone lists
// are held in place: a frame copies them without allocating.
struct Primitive final : ui::ShaderPrimitive {
  Uniforms uniforms;
  // The first literal_count entries are the literal slots; slots past max_literals are dropped
  // (the GPU buffer holds no more, and a shader reading them does not compile).
  std::array<float, max_literals> literals{};
  std::uint32_t literal_count = 0;
  InlineVec<Bone, max_bones> bones;
  VersionedShader frag_shader;
  std::vector<Instance> goal_instances;
  SceneBufferSize scene_buffer_size;
  std::uint32_t visible_characters = 0;
  // The fragment shader texts the scene will change to next, nearest first, for the pipeline to
  // prepare ahead.
  std::vector<std::shared_ptr<const std::string>> upcoming_shaders;
  // Off: the pipeline is made and prepares what it can, but nothing is drawn into the frame (the
  // scene is about to be shown).
  bool shown = true;

  std::span<const float> literal_values() const { return {literals.data(), literal_count}; }

  // The scene pipeline is made on the first scene primitive the renderer meets and kept in its
  // storage for the renderer's life (defined with the pipeline, in scene/pipeline).
  void prepare(const ui::PrepareInput& input) override;
  void render(const ui::RenderInput& input) override;
};

}  // namespace glint::scene
