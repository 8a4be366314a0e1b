#pragma once

#include <array>

#include "model/model_data.hpp"
#include "node_view/pipeline/instance_buffer.hpp"
#include "nodes/graph/elements/shader_function.hpp"

namespace glint::nodes {

inline constexpr std::size_t symbols_per_kind = 256;

// The embedded symbol model of a node kind (the models are numbered in kind order).
model::ModelData<model::ModelVertex> symbol_model(ShaderFunction kind);

// The model of each kind's symbol on the GPU, labelled with the kind's name ("Add" … "Cube"),
// paired with that kind's symbol instance buffer (given in kind order, `symbols_per_kind` records
// each, none written yet).
std::array<DrawBuffers, shader_function_count> symbol_meshes(
    WGPUDevice device, std::array<gpu::Buffer, shader_function_count> instance_buffers);

}  // namespace glint::nodes
