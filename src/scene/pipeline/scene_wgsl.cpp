/*
 * Assembles the WGSL source texts of the scene shaders from the shader library pieces, and chooses
 * how varyings are interpolated from the device's feature level. Only the prelude carries the
 * interpolation marker; it is filled in before the pieces are joined. The texture blit builds on
 * the prelude and the textured image quad, in that order.
 */
#include "scene/pipeline/scene_wgsl.hpp"

#include <spdlog/spdlog.h>

#include <atomic>

#include "platform/gpu/wgsl.hpp"
#include "scene/pipeline/scene_shaders.hpp"

namespace glint::scene {
namespace {

constexpr std::string_view marker = "SAMPLE_INTERPOLATION";

}  // namespace

Interpolation varying_interpolation(const gpu::Context& context) {
  const Interpolation chosen = context.is_core() ? Interpolation::PerSample : Interpolation::Centre;
  // exchange returns the old value, so only the first call in the process logs, even when calls
  // race on several threads.
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true))
    spdlog::debug("Varyings are interpolated {} ({} feature level)",
                  chosen == Interpolation::PerSample ? "per sample" : "at the pixel centre",
                  gpu::feature_level_name(context.feature_level()));
  return chosen;
}

std::string_view interpolation_attribute(Interpolation interpolation) {
  // Centre gives an empty attribute, so the marker simply disappears from the text.
  return interpolation == Interpolation::PerSample ? "@interpolate(perspective, sample)" : "";
}

std::string with_interpolation(std::string source, Interpolation interpolation) {
  // Only the first marker is replaced. The source must contain it, since find would return npos
  // and replace would then throw std::out_of_range.
  source.replace(source.find(marker), marker.size(), interpolation_attribute(interpolation));
  return source;
}

std::string_view uniforms_wgsl() { return gpu::wgsl_text(shaders::uniforms()); }
std::string_view shading_wgsl() { return gpu::wgsl_text(shaders::shading()); }
std::string_view hash_wgsl() { return gpu::wgsl_text(shaders::hash()); }
std::string_view skinning_wgsl() { return gpu::wgsl_text(shaders::skinning()); }
std::string_view image_quad_wgsl() { return gpu::wgsl_text(shaders::image_quad()); }
std::string textured_image_quad_wgsl() {
  return gpu::join_wgsl({gpu::wgsl_text(shaders::image_texture()), image_quad_wgsl()});
}

std::string scene_prelude(Interpolation interpolation) {
  // Only the prelude piece is copied into a std::string, because with_interpolation edits it; the
  // other pieces pass as views.
  return gpu::join_wgsl(
      {uniforms_wgsl(),
       with_interpolation(std::string(gpu::wgsl_text(shaders::prelude())), interpolation),
       shading_wgsl(), hash_wgsl()});
}

std::string texture_blit_wgsl(Interpolation interpolation) {
  // The textured quad supplies the texture bindings and vs_main, and the blit piece after it
  // supplies fs_main.
  return gpu::join_wgsl({scene_prelude(interpolation), textured_image_quad_wgsl(),
                         gpu::wgsl_text(shaders::texture_blit())});
}

}  // namespace glint::scene
