/*
 * Shapes paragraphs with one reused HarfBuzz buffer and keeps each result by font index and text,
 * stamped with the frame that last used it. A hit is found through a string_view key, so no string
 * is built, and only refreshes the stamp. A miss shapes the text, stores it and adds its bytes to
 * the count that the bound and end_frame use.
 */
#include "platform/text/shape_cache.hpp"

#include <hb.h>

#include <utility>

#include "core/fatal.hpp"

namespace glint::text {

namespace {

// The bound on the text bytes of the kept paragraphs.
constexpr size_t kShapeCacheBytes = size_t{1} << 20;

}  // namespace

ShapeCache::ShapeCache() {
  buffer_ = hb_buffer_create();
  if (!hb_buffer_allocation_successful(buffer_)) fatal("text: out of memory");
}

ShapeCache::~ShapeCache() { hb_buffer_destroy(buffer_); }

const std::vector<ShapedGlyph>& ShapeCache::shape(std::string_view paragraph, FontId id,
                                                  const Face& f) {
  if (auto found = shaped_.find(KeyView{id.index, paragraph}); found != shaped_.end()) {
    found->second.frame = frame_;
    return found->second.glyphs;
  }
  hb_buffer_clear_contents(buffer_);
  hb_buffer_add_utf8(buffer_, paragraph.data(), static_cast<int>(paragraph.size()), 0,
                     static_cast<int>(paragraph.size()));
  hb_buffer_set_direction(buffer_, HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buffer_);
  hb_shape(f.hb, buffer_, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &count);
  std::vector<ShapedGlyph> glyphs(count);
  for (unsigned i = 0; i < count; ++i) {
    glyphs[i] = {info[i].codepoint, info[i].cluster, pos[i].x_advance, pos[i].x_offset,
                 pos[i].y_offset};
  }
  // Past the bound everything goes at once, entries of this frame too, and the count restarts with
  // this paragraph.
  if (shaped_bytes_ + paragraph.size() > kShapeCacheBytes) {
    shaped_.clear();
    shaped_bytes_ = 0;
  }
  shaped_bytes_ += paragraph.size();
  return shaped_.emplace(Key{id.index, std::string(paragraph)}, Shaped{std::move(glyphs), frame_})
      .first->second.glyphs;
}

void ShapeCache::end_frame() {
  std::erase_if(shaped_, [&](const auto& entry) {
    if (entry.second.frame == frame_) return false;
    // Keeps shaped_bytes_ equal to the text bytes still stored.
    shaped_bytes_ -= entry.first.text.size();
    return true;
  });
  ++frame_;
}

}  // namespace glint::text
