#pragma once

#include <ostream>
#include <string>

#include "character/skeleton.hpp"
#include "intro/pipeline/tube_uniforms.hpp"
#include "platform/ui/geometry.hpp"
#include "platform/ui/shader_primitive.hpp"
#include "scene/pipeline/uniforms.hpp"

namespace glint::intro {

// What the intro hands the renderer for one frame: the character shader's uniforms, the tube
// shaders' uniforms, the posed character's bones and the widget's bounds (logical pixels).
struct Primitive final : ui::ShaderPrimitive {
  scene::Uniforms uniforms;
  TubeUniforms tube_uniforms;
  Bones bones{};
  ui::Rectangle bounds;

  // The intro pipeline is made on the first intro primitive the renderer meets and kept in its
  // storage for the renderer's life. Prepare uploads the three uniform blocks and follows the
  // frame's physical size; render records the compute pass, the tube and character pass and the
  // copy into the widget's rectangle.
  void prepare(const ui::PrepareInput& input) override;
  void render(const ui::RenderInput& input) override;
};

// Diagnostic text forms: the record's name, then its fields by name in their order.
std::string to_string(const scene::Uniforms& uniforms);
std::string to_string(const TubeUniforms& uniforms);
std::string to_string(const Primitive& primitive);
std::ostream& operator<<(std::ostream& out, const TubeUniforms& uniforms);
std::ostream& operator<<(std::ostream& out, const Primitive& primitive);

}  // namespace glint::intro
