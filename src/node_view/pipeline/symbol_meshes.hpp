#pragma once

#include <array>

#include "model/model_data.hpp"
#include "node_view/pipeline/instance_buffer.hpp"
#include "nodes/graph/elements/shader_function.hpp"

namespace glint::nodes {

// The embedded symbol model of a node kind (the models are numbered in kind order).
model::ModelData<model::ModelVertex> symbol_model(ShaderFunction kind);

// The model of each kind's symbol on the GPU, labelled with the kind's name ("Add" … "Cube"),
// paired with that kind's symbol instance buffer (given in kind order).
std::array<DrawBuffers, shader_function_count> symbol_meshes(
    WGPUDevice device, std::array<InstanceBuffer, shader_function_count> instance_buffers);

}  // namespace glint::nodes
