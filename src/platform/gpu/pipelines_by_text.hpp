#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
