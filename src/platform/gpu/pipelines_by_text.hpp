#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/context.hpp"
#include "platform/gpu/handle.hpp"

namespace glint::gpu {

// The render pipelines one owner made from shader texts, each kept with its text, so that a text
// that comes again (a change undone, a graph met again, a text prepared ahead of the frame that
// needs it) finds its pipeline, already compiled, instead of a new one. It holds at most
// `capacity` entries. Entries are marked with the owner's frame counter when they are looked up;
// those marked with the newest frame are in use, and the room for a new entry is made by dropping
// the entry used longest ago among the others. An entry returned stays valid until the next add.
class PipelinesByText {
 public:
  struct Entry {
    std::shared_ptr<const std::string> text;
    // Shared with the owner's current pipeline. Null for a text that did not compile, so that it
    // is not tried again.
    std::shared_ptr<const RenderPipeline> pipeline;
    std::uint64_t used = 0;
  };

  explicit PipelinesByText(std::size_t capacity) : capacity_(capacity) {}

  // The entry of the text, marked used in `frame`; null when there is none (or no text).
  Entry* find(const std::shared_ptr<const std::string>& text, std::uint64_t frame);
  Entry* find(std::string_view text, std::uint64_t frame);

  // Adds an entry used in `frame` and returns it; when the owner already holds `capacity`
  // entries, the one used longest ago before `frame` makes room. Null, and nothing added, when
  // every entry is in use in `frame`.
  Entry* add(std::shared_ptr<const std::string> text,
             std::shared_ptr<const RenderPipeline> pipeline, std::uint64_t frame);

  // Marks the first `limit` of `upcoming` (texts the owner will need, nearest first) used in
  // `frame`, so that none of them makes room for another, and returns the first of those that has
  // no entry; null when each has one.
  const std::shared_ptr<const std::string>* first_missing(
      std::span<const std::shared_ptr<const std::string>> upcoming, std::size_t limit,
      std::uint64_t frame);

  // Compiles the text on the context's device (its module labelled `label`), has `make` make the
  // pipeline from the module and adds the entry; a text that does not compile is added without a
  // pipeline. Returns the pipeline made, which the entry owns; null when none was made or there
  // was no room for it.
  const RenderPipeline* compile_and_add(
      const Context& context, const std::shared_ptr<const std::string>& text,
      std::string_view label, std::uint64_t frame,
      const std::function<RenderPipeline(WGPUShaderModule)>& make);

  std::size_t size() const { return entries_.size(); }
  std::size_t capacity() const { return capacity_; }

 private:
  struct Kept {
    Entry entry;
    std::size_t hash = 0;
  };
  Entry* find_read(std::string_view text, std::uint64_t frame);
  std::vector<Kept> entries_;
  std::size_t capacity_;
};

}  // namespace glint::gpu
