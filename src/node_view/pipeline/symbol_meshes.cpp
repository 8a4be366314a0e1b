/*
 * Loads each node kind's symbol model and uploads it to the GPU, paired with that kind's instance
 * buffer.
 */
#include "node_view/pipeline/symbol_meshes.hpp"

#include "model/model_loading.hpp"
#include "nodes/graph/elements/node_kinds.hpp"

namespace glint::nodes {

// Keeps the model count equal to the kind count, so the index loop below loads every model exactly
// once.
static_assert(model::symbol_model_count == shader_function_count);

model::ModelData<model::ModelVertex> symbol_model(ShaderFunction kind) {
  return model::load_symbol_model(index_of(kind));
}

std::array<DrawBuffers, shader_function_count> symbol_meshes(
    WGPUDevice device, std::array<InstanceBuffer, shader_function_count> instance_buffers) {
  std::array<DrawBuffers, shader_function_count> meshes;
  for (std::size_t k = 0; k < shader_function_count; ++k) {
    // The cast requires ShaderFunction values to run from 0 to count − 1 in the same order as
    // node_kinds.
    const auto model = symbol_model(static_cast<ShaderFunction>(k));
    meshes[k] = DrawBuffers{
        .instance_buffer = std::move(instance_buffers[k]),
        .model_buffers = gpu::ModelBuffers::create(model, device, node_kinds[k].script_name),
    };
  }
  return meshes;
}

}  // namespace glint::nodes
