/*
 * Uploads one model's vertex and index data into two GPU buffers filled at creation, and prints a
 * ModelBuffers as its two handle addresses and its index count.
 */
#include "platform/gpu/model_buffers.hpp"

#include <fmt/format.h>

#include "platform/gpu/readback.hpp"

namespace glint::gpu {

ModelBuffers ModelBuffers::from_bytes(WGPUDevice device, const void* vertex_bytes,
                                      std::size_t vertex_size, std::span<const uint32_t> index_list,
                                      std::string_view label) {
  std::string base(label);
  ModelBuffers buffers;
  // Each label is a temporary string that lives until the end of this statement, which is long
  // enough for the view handed to the device.
  buffers.vertex_buffer = create_buffer_with_data(
      device, base + " Vertex Buffer", WGPUBufferUsage::Vertex, vertex_bytes, vertex_size);
  buffers.index_buffer =
      create_buffer_with_data(device, base + " Index Buffer", WGPUBufferUsage::Index,
                              index_list.data(), index_list.size_bytes());
  // The count of indices, not of bytes, which is what the draw call takes.
  buffers.indices = static_cast<uint32_t>(index_list.size());
  return buffers;
}

std::string to_string(const ModelBuffers& buffers) {
  return fmt::format(
      "ModelBuffers {{ vertex_buffer: Buffer({}), index_buffer: Buffer({}), indices: {} }}",
      static_cast<const void*>(buffers.vertex_buffer.get()),
      static_cast<const void*>(buffers.index_buffer.get()), buffers.indices);
}

std::ostream& operator<<(std::ostream& out, const ModelBuffers& buffers) {
  return out << to_string(buffers);
}

}  // namespace glint::gpu
