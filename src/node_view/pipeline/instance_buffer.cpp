/*
 * Makes and grows the vertex buffers that hold per-instance records, and prints them. grow asks
 * grown_length for a capacity and makes a new buffer only when that capacity differs from the
 * current one. The new buffer replaces the old one, so its contents are lost and the caller must
 * upload the records again.
 */
#include "node_view/pipeline/instance_buffer.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/gpu/descriptors.hpp"

namespace glint::nodes {

gpu::Buffer create_instance_buffer(WGPUDevice device, std::string_view label,
                                   std::size_t record_size, std::size_t max_length) {
  return gpu::create_buffer(device, label, WGPUBufferUsage::Vertex | WGPUBufferUsage::CopyDst,
                            record_size * max_length);
}

// Example: 4096 held, 10000 wanted, limit 12000. Doubling gives 8192, and then the limit, 12000,
// because 8192 is more than half of it. When wanted exceeds the limit, the limit is returned even
// though the records will not all fit.
std::size_t grown_length(std::size_t max_length, std::size_t wanted, std::size_t limit) {
  if (wanted <= max_length || max_length >= limit) return max_length;
  // A capacity of 0 is treated as 1 so that doubling makes progress.
  std::size_t length = std::max<std::size_t>(max_length, 1);
  while (length < wanted && length < limit) length = length > limit / 2 ? limit : 2 * length;
  return length;
}

bool grow(WGPUDevice device, InstanceBuffer& buffer, std::string_view label,
          std::size_t record_size, std::size_t wanted, std::size_t limit) {
  const std::size_t length = grown_length(buffer.max_length, wanted, limit);
  // No new buffer is made when the capacity stays the same.
  if (length == buffer.max_length) return false;
  // The old buffer is released here, and length starts again at 0.
  buffer = {create_instance_buffer(device, label, record_size, length), 0, length};
  return true;
}

std::string to_string(const InstanceBuffer& buffer) {
  return fmt::format("InstanceBuffer {{ buffer: Buffer({}), length: {}, max_length: {} }}",
                     static_cast<const void*>(buffer.buffer.get()), buffer.length,
                     buffer.max_length);
}

std::string to_string(const DrawBuffers& buffers) {
  return fmt::format("DrawBuffers {{ instance_buffer: {}, model_buffers: {} }}",
                     to_string(buffers.instance_buffer), gpu::to_string(buffers.model_buffers));
}

std::ostream& operator<<(std::ostream& out, const InstanceBuffer& buffer) {
  return out << to_string(buffer);
}

std::ostream& operator<<(std::ostream& out, const DrawBuffers& buffers) {
  return out << to_string(buffers);
}

}  // namespace glint::nodes
