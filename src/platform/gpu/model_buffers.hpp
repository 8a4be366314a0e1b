#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/gpu/handle.hpp"

namespace glint::gpu {

// The GPU copy of one model: an immutable vertex buffer with the vertices exactly as laid out on
// the CPU, an immutable index buffer of 32-bit indices, and the number of indices to draw.
// Draw it with `vertex_buffer` in vertex slot 0, `index_buffer` as Uint32 indices and `indices`
// indices from 0 with base vertex 0 (instance data, if any, in slot 1).
struct ModelBuffers {
  Buffer vertex_buffer;
  Buffer index_buffer;
  uint32_t indices = 0;

  // Buffers labelled `label` + " Vertex Buffer" (usage vertex) and `label` + " Index Buffer"
  // (usage index), created with their contents and never written again.
  template <class Vertex>
  static ModelBuffers create(WGPUDevice device, std::span<const Vertex> vertices,
                             std::span<const uint32_t> index_list, std::string_view label) {
    static_assert(std::is_trivially_copyable_v<Vertex>);
    return from_bytes(device, vertices.data(), vertices.size_bytes(), index_list, label);
  }

  // For any model record with `vertices` and `indices` lists (the model is only read).
  template <class Model>
  static ModelBuffers create(const Model& model, WGPUDevice device, std::string_view label) {
    return create(device, std::span(model.vertices), std::span<const uint32_t>(model.indices),
                  label);
  }

  static ModelBuffers from_bytes(WGPUDevice device, const void* vertex_bytes,
                                 std::size_t vertex_size, std::span<const uint32_t> index_list,
                                 std::string_view label);
};

// "ModelBuffers { vertex_buffer: Buffer(0x…), index_buffer: Buffer(0x…), indices: N }".
std::string to_string(const ModelBuffers& buffers);
std::ostream& operator<<(std::ostream& out, const ModelBuffers& buffers);

}  // namespace glint::gpu
