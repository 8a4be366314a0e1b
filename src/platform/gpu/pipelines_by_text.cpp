/*
 * Keeps a bounded list of render pipelines keyed by shader text, searched linearly. find first
 * compares the shared string pointer and falls back to find_read, which checks a stored hash
 * before the full text. Both stamp the found entry with the frame. add drops the entry with the
 * oldest stamp unless that stamp is the current frame, and first_missing and compile_and_add are
 * built on find and add.
 */
#include "platform/gpu/pipelines_by_text.hpp"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/gpu/wgsl.hpp"

namespace glint::gpu {

PipelinesByText::Entry* PipelinesByText::find(const std::shared_ptr<const std::string>& text,
                                              std::uint64_t frame) {
  if (!text) return nullptr;
  // The texts handed in again frame after frame are the same strings: those are found without
  // reading them.
  const auto same = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Kept& kept) { return kept.entry.text == text; });
  // A different string with the same contents still matches through find_read.
  if (same == entries_.end()) return find_read(*text, frame);
  same->entry.used = frame;
  return &same->entry;
}

PipelinesByText::Entry* PipelinesByText::find(std::string_view text, std::uint64_t frame) {
  return find_read(text, frame);
}

PipelinesByText::Entry* PipelinesByText::find_read(std::string_view text, std::uint64_t frame) {
  const std::size_t hash = std::hash<std::string_view>{}(text);
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Kept& kept) {
    // The stored hash rules out most entries before any text is compared. No entry holds a null
    // text, since add refuses one.
    return kept.hash == hash && *kept.entry.text == text;
  });
  if (it == entries_.end()) return nullptr;
  it->entry.used = frame;
  return &it->entry;
}

PipelinesByText::Entry* PipelinesByText::add(std::shared_ptr<const std::string> text,
                                             std::shared_ptr<const RenderPipeline> pipeline,
                                             std::uint64_t frame) {
  if (!text || capacity_ == 0) return nullptr;
  const std::size_t hash = std::hash<std::string_view>{}(*text);
  if (entries_.size() >= capacity_) {
    auto oldest =
        std::min_element(entries_.begin(), entries_.end(),
                         [](const Kept& a, const Kept& b) { return a.entry.used < b.entry.used; });
    // If even the oldest stamp is this frame, every entry is in use now, so nothing is dropped.
    if (oldest->entry.used >= frame) return nullptr;
    // Erasing shifts the later entries, so Entry pointers returned earlier no longer point where
    // they did.
    entries_.erase(oldest);
  }
  entries_.push_back(Kept{Entry{std::move(text), std::move(pipeline), frame}, hash});
  return &entries_.back().entry;
}

const std::shared_ptr<const std::string>* PipelinesByText::first_missing(
    std::span<const std::shared_ptr<const std::string>> upcoming, std::size_t limit,
    std::uint64_t frame) {
  const std::shared_ptr<const std::string>* missing = nullptr;
  for (const auto& text : upcoming.first(std::min(upcoming.size(), limit))) {
    // find runs for every text in the window, even after a miss, so each present one gets this
    // frame's stamp. Null texts are never chosen as missing.
    if (find(text, frame) == nullptr && missing == nullptr && text) missing = &text;
  }
  return missing;
}

const RenderPipeline* PipelinesByText::compile_and_add(
    const Context& context, const std::shared_ptr<const std::string>& text, std::string_view label,
    std::uint64_t frame, const std::function<RenderPipeline(WGPUShaderModule)>& make) {
  auto module = compile_wgsl(context, *text, label);
  std::shared_ptr<const RenderPipeline> made;
  if (module) made = std::make_shared<const RenderPipeline>(make(module.value().get()));
  const Entry* added = add(text, made, frame);
  // If add found no room, `made` is the last owner, and the new pipeline is released on return.
  return added != nullptr ? added->pipeline.get() : nullptr;
}

}  // namespace glint::gpu
