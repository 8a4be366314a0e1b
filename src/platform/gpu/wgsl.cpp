#include "platform/gpu/wgsl.hpp"

#include <fmt/format.h>

#include <vector>

namespace glint::gpu {

namespace {

struct Message {
  WGPUCompilationMessageType type;
  uint64_t line;
  uint64_t column;
  std::string text;
};

}  // namespace

Result<ShaderModule, std::string> compile_wgsl(const Context& context, std::string_view source,
                                               std::string_view label) {
  WGPUShaderSourceWGSL wgsl{.chain = {.next = nullptr, .sType = WGPUSType::ShaderSourceWGSL},
                            .code = to_wgpu(source)};
  WGPUShaderModuleDescriptor descriptor{.nextInChain = &wgsl.chain, .label = to_wgpu(label)};

  push_error_scope(context, WGPUErrorFilter::Validation);
  ShaderModule module(wgpuDeviceCreateShaderModule(context.device(), &descriptor));

  std::vector<Message> messages;
  bool answered = false;
  WGPUCompilationInfoCallbackInfo info{
      .mode = WGPUCallbackMode::WaitAnyOnly,
      .callback =
          [](WGPUCompilationInfoRequestStatus status, const WGPUCompilationInfo* info, void* out,
             void* done) {
            *static_cast<bool*>(done) = status == WGPUCompilationInfoRequestStatus::Success;
            if (info == nullptr) return;
            auto* list = static_cast<std::vector<Message>*>(out);
            for (std::size_t i = 0; i < info->messageCount; ++i) {
              const WGPUCompilationMessage& m = info->messages[i];
              list->push_back({m.type, m.lineNum, m.linePos, std::string(from_wgpu(m.message))});
            }
          },
      .userdata1 = &messages,
      .userdata2 = &answered};
  context.wait(wgpuShaderModuleGetCompilationInfo(module.get(), info));
  std::optional<std::string> scope_error = pop_error_scope(context);

  std::string errors;
  for (const Message& m : messages) {
    if (m.type != WGPUCompilationMessageType::Error) continue;
    if (!errors.empty()) errors += '\n';
    errors += fmt::format("{}:{} {}", m.line, m.column, m.text);
  }
  if (!errors.empty()) return Err(std::move(errors));
  if (scope_error) return Err(std::move(*scope_error));
  if (!answered) return Err(std::string("the shader compiler gave no answer"));
  return module;
}

}  // namespace glint::gpu
