#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/gpu/handle.hpp"
#include "platform/gpu/model_buffers.hpp"

namespace glint::nodes {

// A vertex buffer for one kind of instance record, rewritten in place each frame: `length`
// records were written by the last upload, `max_length` fit.
struct InstanceBuffer {
  gpu::Buffer buffer;
  std::size_t length = 0;
  std::size_t max_length = 0;
};

// A model and the instances to draw it with.
struct DrawBuffers {
  InstanceBuffer instance_buffer;
  gpu::ModelBuffers model_buffers;
};

// A buffer of `max_length` records of `record_size` bytes, usage vertex and copy destination.
gpu::Buffer create_instance_buffer(WGPUDevice device, std::string_view label,
                                   std::size_t record_size, std::size_t max_length);

template <class Record>
InstanceBuffer instance_buffer(WGPUDevice device, std::string_view label, std::size_t max_length) {
  return {create_instance_buffer(device, label, sizeof(Record), max_length), 0, max_length};
}

// The capacity for `wanted` records of a buffer that holds `max_length`: the same when they fit,
// else `max_length` doubled until they do, but never more than `limit`.
std::size_t grown_length(std::size_t max_length, std::size_t wanted, std::size_t limit);

// Replaces the buffer with a larger one (same label, nothing written, `length` 0) when `wanted`
// records do not fit it and it is below `limit` records; true when it was replaced.
bool grow(WGPUDevice device, InstanceBuffer& buffer, std::string_view label,
          std::size_t record_size, std::size_t wanted, std::size_t limit);

// "InstanceBuffer { buffer: Buffer(0x…), length: N, max_length: M }" and
// "DrawBuffers { instance_buffer: InstanceBuffer { … }, model_buffers: ModelBuffers { … } }".
std::string to_string(const InstanceBuffer& buffer);
std::string to_string(const DrawBuffers& buffers);
std::ostream& operator<<(std::ostream& out, const InstanceBuffer& buffer);
std::ostream& operator<<(std::ostream& out, const DrawBuffers& buffers);

}  // namespace glint::nodes
