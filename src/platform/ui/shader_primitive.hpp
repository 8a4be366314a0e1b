#pragma once

#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "core/fatal.hpp"
#include "platform/gpu/context.hpp"
#include "platform/ui/geometry.hpp"

namespace glint::ui {

// GPU objects that shader widgets keep for the renderer's whole life, one value per type.
class PipelineStorage {
 public:
  template <class T>
  bool has() const {
    return entries_.count(typeid(T)) != 0;
  }
  template <class T>
  T* find() {
    auto it = entries_.find(typeid(T));
    return it == entries_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  // The stored value of type T; a missing one is a broken invariant.
  template <class T>
  T& get() {
    T* value = find<T>();
    if (value == nullptr) fatal("Pipeline storage holds no value of the requested type!");
    return *value;
  }
  template <class T>
  T& store(T value) {
    auto owned =
        std::shared_ptr<void>(new T(std::move(value)), [](void* p) { delete static_cast<T*>(p); });
    T* raw = static_cast<T*>(owned.get());
    entries_[typeid(T)] = std::move(owned);
    return *raw;
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> entries_;
};

// The frame's physical size and the ratio of physical to logical pixels.
struct Viewport {
  uint32_t width = 0;
  uint32_t height = 0;
  float scale_factor = 1;
  Size logical_size() const { return {float(width) / scale_factor, float(height) / scale_factor}; }
};

// A rectangle of physical pixels.
using ClipBounds = PixelRectangle;

struct PrepareInput {
  const gpu::Context& gpu;
  WGPUDevice device;
  WGPUQueue queue;
  WGPUTextureFormat format;  // of the frame
  PipelineStorage& storage;
  Rectangle bounds;  // of the widget, logical pixels
  Viewport viewport;
};

struct RenderInput {
  WGPUCommandEncoder encoder;
  PipelineStorage& storage;
  WGPUTextureView target;  // the frame
  ClipBounds clip;         // the widget's visible part, physical pixels
};

// What a shader widget hands the renderer for one frame. The renderer calls prepare (uploads,
// resizes, pipeline rebuilds) and then render (its own passes into the frame, which must load
// the frame's contents and draw only inside the clip bounds), once per frame, on the GUI thread,
// in the order of the widget tree.
class ShaderPrimitive {
 public:
  virtual ~ShaderPrimitive() = default;
  virtual void prepare(const PrepareInput& input) = 0;
  virtual void render(const RenderInput& input) = 0;
};

}  // namespace glint::ui
