#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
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

// A shader module made without waiting for the compiler: its problems go to the device's error
// log, like those of every other object the device makes.
ShaderModule create_shader_module(WGPUDevice device, std::string_view source,
                                  std::string_view label);

// `compile_wgsl` for the shaders embedded in the program, where one that does not compile is a
// broken invariant: fatal, with the label and the compiler's messages.
ShaderModule checked_module(const Context& context, std::string_view label,
                            std::string_view source);

// The text of an embedded WGSL file.
std::string_view wgsl_text(std::span<const std::uint8_t> embedded);

// One WGSL text from its pieces, in order, a line break between each two.
std::string join_wgsl(std::initializer_list<std::string_view> pieces);

}  // namespace glint::gpu
