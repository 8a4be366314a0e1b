/*
 * Connects the intro pipeline to the UI's prepare and render steps and formats the intro's values
 * as text. prepare finds the one IntroPipeline in shared storage, or creates and stores it on the
 * first call. It then writes the tube uniforms, the scene uniforms and the bones, and resizes the
 * targets. render then fetches that same pipeline with get, so prepare must run first.
 */
#include "intro/primitive.hpp"

#include <fmt/format.h>

#include "intro/pipeline/intro_pipeline.hpp"

namespace glint::intro {
namespace {

std::string text(Vec2 v) { return fmt::format("({}, {})", v.x, v.y); }
std::string text(Vec3 v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }

// Column by column.
std::string text(const Mat4& m) {
  std::string out = "[";
  for (int c = 0; c < 4; ++c) {
    out += fmt::format("{}({}, {}, {}, {})", c == 0 ? "" : ", ", m.at(0, c), m.at(1, c), m.at(2, c),
                       m.at(3, c));
  }
  return out + "]";
}

std::string text(const Bones& bones) {
  std::string out = "[";
  for (std::size_t i = 0; i < bones.size(); ++i) {
    // Doubled braces print as literal braces in fmt, so each bone reads as "Bone { position: ...,
    // angle: ..., mirror: ... }".
    out += fmt::format("{}Bone {{ position: {}, angle: {}, mirror: {} }}", i == 0 ? "" : ", ",
                       text(bones[i].position), bones[i].angle, bones[i].mirror);
  }
  return out + "]";
}

}  // namespace

void Primitive::prepare(const ui::PrepareInput& input) {
  // The pipeline is created only once; later prepares reuse the stored one, so the shaders and
  // pipelines are not rebuilt each frame.
  IntroPipeline* pipeline = input.storage.find<IntroPipeline>();
  if (pipeline == nullptr)
    pipeline = &input.storage.store(IntroPipeline::create(input.gpu, input.format));
  pipeline->write_tube_uniforms(input.queue, tube_uniforms);
  // The viewport's width and height drive the target size, so a change in the frame size recreates
  // the targets here.
  pipeline->update(input.device, input.queue, uniforms, bones, input.viewport.width,
                   input.viewport.height);
}

void Primitive::render(const ui::RenderInput& input) {
  // Records the compute, scene and blit passes into the frame's encoder, restricted to the clip
  // rectangle.
  input.storage.get<IntroPipeline>().render(input.target, input.encoder, input.clip);
}

std::string to_string(const scene::Uniforms& u) {
  return fmt::format(
      "Uniforms {{ time: {}, character_size: {}, camera_position: {}, character_position: {}, "
      "aspect_ratio: {}, numeral_size: {}, inspector_uvs_strong: {}, inspector_uvs_soft: {}, "
      "offset: {}, quadtree: {} }}",
      u.time, u.character_size, text(u.camera_position), text(u.character_position), u.aspect_ratio,
      u.numeral_size, text(u.inspector_uvs_strong), text(u.inspector_uvs_soft), text(u.offset),
      u.quadtree);
}

std::string to_string(const TubeUniforms& u) {
  return fmt::format(
      "TubeUniforms {{ camera: {}, light_direction: {}, time: {}, ambient: {}, step_size: {}, "
      "sphere_position: {}, sphere_radius: {}, noise_scale: {}, noise_strength: {}, "
      "tube_thickness: {}, grid_spacing: {}, camera_position: {}, roughness: {} }}",
      text(u.camera), text(u.light_direction), u.time, text(u.ambient), u.step_size,
      text(u.sphere_position), u.sphere_radius, u.noise_scale, u.noise_strength, u.tube_thickness,
      u.grid_spacing, text(u.camera_position), u.roughness);
}

std::string to_string(const Primitive& p) {
  return fmt::format(
      "Primitive {{ uniforms: {}, tube_uniforms: {}, bones: {}, bounds: Rectangle {{ x: {}, y: {}, "
      "width: {}, height: {} }} }}",
      to_string(p.uniforms), to_string(p.tube_uniforms), text(p.bones), p.bounds.x, p.bounds.y,
      p.bounds.width, p.bounds.height);
}

std::ostream& operator<<(std::ostream& out, const TubeUniforms& uniforms) {
  return out << to_string(uniforms);
}

std::ostream& operator<<(std::ostream& out, const Primitive& primitive) {
  return out << to_string(primitive);
}

}  // namespace glint::intro
