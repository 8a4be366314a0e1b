#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/gpu/context.hpp"

namespace glint::gpu {

// Parses and validates WGSL on the context's device (which has every optional feature the adapter
// offers) and returns the shader module, or the compiler's own error messages, one per line, each
// prefixed with its "line:column". Prints nothing; the GPU error the failed module raises is
// caught here, not logged.
Result<ShaderModule, std::string> compile_wgsl(const Context& context, std::string_view source,
                                               std::string_view label = "WGSL Shader Module");

}  // namespace glint::gpu
