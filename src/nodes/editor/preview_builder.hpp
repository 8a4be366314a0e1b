#pragma once

#include "nodes/editor/node_editor.hpp"
#include "platform/gpu/context.hpp"

namespace glint {

// The editor's preview builder on a GPU device: compiles the preview program of the editor's
// graph with the context's device. The context must outlive every editor that holds the builder.
PreviewBuilder gpu_preview_builder(const gpu::Context& context);

}  // namespace glint
