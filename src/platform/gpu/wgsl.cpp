/*
 * Turns WGSL text into GPU shader modules, either waiting for the compiler's verdict or not.
 * compile_wgsl wraps module creation in a validation error scope and waits for the asynchronous
 * compilation-info request to fill a local message list. It then reports the compiler's error
 * lines first, the scope's error second and a missing answer last. checked_module makes any such
 * failure fatal, and the two text helpers turn embedded bytes into text and join pieces.
 */
#include "platform/gpu/wgsl.hpp"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "core/fatal.hpp"

namespace glint::gpu {

namespace {

// One compiler diagnostic, with its text copied into an owned string so it can be read after the
// callback returns.
struct Message {
  WGPUCompilationMessageType type;
  uint64_t line;
  uint64_t column;
  std::string text;
};

}  // namespace

Result<ShaderModule, std::string> compile_wgsl(const Context& context, std::string_view source,
                                               std::string_view label) {
  // The scope is pushed before the module is made so that a validation error from creating it is
  // caught here instead of reaching the device's log; it is popped only after the wait.
  push_error_scope(context, WGPUErrorFilter::Validation);
  ShaderModule module = create_shader_module(context.device(), source, label);

  std::vector<Message> messages;
  // Stays false unless the callback ran with a Success status.
  bool answered = false;
  WGPUCompilationInfoCallbackInfo info{
      .mode = WGPUCallbackMode::WaitAnyOnly,
      .callback =
          [](WGPUCompilationInfoRequestStatus status, const WGPUCompilationInfo* info, void* out,
             void* done) {
            *static_cast<bool*>(done) = status == WGPUCompilationInfoRequestStatus::Success;
            // A null info still leaves the status recorded above.
            if (info == nullptr) return;
            auto* list = static_cast<std::vector<Message>*>(out);
            for (std::size_t i = 0; i < info->messageCount; ++i) {
              const WGPUCompilationMessage& m = info->messages[i];
              list->push_back({m.type, m.lineNum, m.linePos, std::string(from_wgpu(m.message))});
            }
          },
      .userdata1 = &messages,
      .userdata2 = &answered};
  // With WaitAnyOnly the callback fires only from a wait, so this blocking wait must finish before
  // messages and answered are read.
  context.wait(wgpuShaderModuleGetCompilationInfo(module.get(), info));
  std::optional<std::string> scope_error = pop_error_scope(context);

  std::string errors;
  for (const Message& m : messages) {
    // Warnings and info messages are dropped; only errors fail the result, e.g. errors at 3:7 and
    // 10:1 become "3:7 text\n10:1 text".
    if (m.type != WGPUCompilationMessageType::Error) continue;
    if (!errors.empty()) errors += '\n';
    errors += fmt::format("{}:{} {}", m.line, m.column, m.text);
  }
  // A module is returned only when there are no compiler errors, no scope error and a successful
  // answer.
  if (!errors.empty()) return Err(std::move(errors));
  if (scope_error) return Err(std::move(*scope_error));
  if (!answered) return Err(std::string("the shader compiler gave no answer"));
  return module;
}

ShaderModule create_shader_module(WGPUDevice device, std::string_view source,
                                  std::string_view label) {
  WGPUShaderSourceWGSL wgsl{.chain = {.next = nullptr, .sType = WGPUSType::ShaderSourceWGSL},
                            .code = to_wgpu(source)};
  const WGPUShaderModuleDescriptor descriptor{.nextInChain = &wgsl.chain, .label = to_wgpu(label)};
  return ShaderModule(wgpuDeviceCreateShaderModule(device, &descriptor));
}

ShaderModule checked_module(const Context& context, std::string_view label,
                            std::string_view source) {
  auto module = compile_wgsl(context, source, label);
  // The label leads the message, e.g. "blit does not compile: 3:7 text".
  if (!module) fatal(std::string(label) + " does not compile: " + module.error());
  return std::move(module).value();
}

std::string_view wgsl_text(std::span<const std::uint8_t> embedded) {
  // The view aliases the span's bytes, so they must outlive it; no terminating zero is assumed or
  // added.
  return {reinterpret_cast<const char*>(embedded.data()), embedded.size()};
}

std::string join_wgsl(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view piece : pieces) {
    // The break goes only after non-empty output: {"a","b"} gives "a\nb", {"a","","b"} gives
    // "a\n\nb", but an empty first piece adds no leading break.
    if (!out.empty()) out += '\n';
    out += piece;
  }
  return out;
}

}  // namespace glint::gpu
