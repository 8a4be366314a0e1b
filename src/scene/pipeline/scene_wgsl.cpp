#include "scene/pipeline/scene_wgsl.hpp"

#include <spdlog/spdlog.h>

#include <atomic>

#include "scene/pipeline/scene_shaders.hpp"

namespace glint::scene {
namespace {

std::string_view text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

constexpr std::string_view placeholder = "SAMPLE_INTERPOLATION";

}  // namespace

Interpolation varying_interpolation(const gpu::Context& context) {
  const Interpolation chosen = context.is_core() ? Interpolation::PerSample : Interpolation::Centre;
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true))
    spdlog::info("Varyings are interpolated {} ({} feature level)",
                 chosen == Interpolation::PerSample ? "per sample" : "at the pixel centre",
                 gpu::feature_level_name(context.feature_level()));
  return chosen;
}

std::string_view interpolation_attribute(Interpolation interpolation) {
  return interpolation == Interpolation::PerSample ? "@interpolate(perspective, sample)" : "";
}

std::string_view uniforms_wgsl() { return text(shaders::uniforms()); }
std::string_view shading_wgsl() { return text(shaders::shading()); }
std::string_view hash_wgsl() { return text(shaders::hash()); }

std::string scene_prelude(Interpolation interpolation) {
  std::string prelude(uniforms_wgsl());
  prelude += '\n';
  prelude += text(shaders::prelude());
  const auto at = prelude.find(placeholder);
  prelude.replace(at, placeholder.size(), interpolation_attribute(interpolation));
  prelude += '\n';
  prelude += shading_wgsl();
  prelude += '\n';
  prelude += hash_wgsl();
  return prelude;
}

std::string texture_blit_wgsl(Interpolation interpolation) {
  return scene_prelude(interpolation) + '\n' + std::string(text(shaders::texture_blit()));
}

}  // namespace glint::scene
