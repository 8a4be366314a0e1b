#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/gpu/handle.hpp"

namespace glint::gpu {

// The small descriptors every pipeline writes, each in one place. Bind group entries and
// attachments stay with their callers, written out as data.

// "replace": colour and alpha are the source (source × 1 + destination × 0).
inline constexpr WGPUBlendState replace_blending{.color = {.operation = WGPUBlendOperation::Add,
                                                           .srcFactor = WGPUBlendFactor::One,
                                                           .dstFactor = WGPUBlendFactor::Zero},
                                                 .alpha = {.operation = WGPUBlendOperation::Add,
                                                           .srcFactor = WGPUBlendFactor::One,
                                                           .dstFactor = WGPUBlendFactor::Zero}};

// "alpha": colour = source × source alpha + destination × (1 − source alpha),
// alpha = source + destination × (1 − source alpha).
inline constexpr WGPUBlendState alpha_blending{
    .color = {.operation = WGPUBlendOperation::Add,
              .srcFactor = WGPUBlendFactor::SrcAlpha,
              .dstFactor = WGPUBlendFactor::OneMinusSrcAlpha},
    .alpha = {.operation = WGPUBlendOperation::Add,
              .srcFactor = WGPUBlendFactor::One,
              .dstFactor = WGPUBlendFactor::OneMinusSrcAlpha}};

// A buffer of `size` bytes, not mapped.
Buffer create_buffer(WGPUDevice device, std::string_view label, WGPUBufferUsage usage,
                     std::uint64_t size);

// Bind group layout entries: a uniform buffer (no dynamic offset, no minimum size) seen by the
// given stages; a 2D float texture (filterable, single-sample) and a sampler, both seen by the
// fragment stage.
WGPUBindGroupLayoutEntry uniform_entry(std::uint32_t binding, WGPUShaderStage visibility);
WGPUBindGroupLayoutEntry texture_entry(std::uint32_t binding);
WGPUBindGroupLayoutEntry sampler_entry(std::uint32_t binding, WGPUSamplerBindingType type);

BindGroupLayout create_bind_group_layout(WGPUDevice device, std::string_view label,
                                         std::span<const WGPUBindGroupLayoutEntry> entries);
BindGroup create_bind_group(WGPUDevice device, std::string_view label, WGPUBindGroupLayout layout,
                            std::span<const WGPUBindGroupEntry> entries);
// Without immediate data.
PipelineLayout create_pipeline_layout(WGPUDevice device, std::string_view label,
                                      std::span<const WGPUBindGroupLayout> layouts);

// Clamped to the edge on all three axes, `filter` for magnification and minification, nearest
// between mip levels, level of detail 0 … 32, no comparison, anisotropy 1.
Sampler create_sampler(WGPUDevice device, std::string_view label, WGPUFilterMode filter);

}  // namespace glint::gpu
