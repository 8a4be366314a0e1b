/*
 * Connects the scene primitive to the UI's per-renderer storage: prepare makes the ScenePipeline
 * on first use and feeds it each frame, and render draws with it.
 */
#include "scene/pipeline/primitive.hpp"
#include "scene/pipeline/scene_pipeline.hpp"

namespace glint::scene {

void Primitive::prepare(const ui::PrepareInput& input) {
  ScenePipeline* pipeline = input.storage.find<ScenePipeline>();
  if (pipeline == nullptr)
    pipeline = &input.storage.store(ScenePipeline::create(input.gpu, input.format));
  pipeline->prepare(*this, input.gpu, input.bounds);
}

void Primitive::render(const ui::RenderInput& input) {
  // Relies on prepare having stored a ScenePipeline in this storage before the first render.
  input.storage.get<ScenePipeline>().render(input.encoder, input.target, input.clip);
}

}  // namespace glint::scene
