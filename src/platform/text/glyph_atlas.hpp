#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/geometry.hpp"

namespace glint::text {

// A rectangle of atlas pixels.
using AtlasRegion = PixelRectangle;

// A single-channel 8-bit coverage image on the CPU into which glyph bitmaps are packed in shelves,
// for upload to a GPU texture. It starts square at `initial_size` and doubles in both directions
// when a bitmap no longer fits, up to `max_size`; growing keeps every packed bitmap at its place,
// so texel coordinates handed out earlier stay valid. When even the largest atlas is full, insert
// fails and the owner clears it.
//
// For the GPU copy: whenever generation() differs from the one last uploaded, (re)create the
// texture at width() × height() and upload all pixels; otherwise upload take_dirty()'s region.
class GlyphAtlas {
 public:
  explicit GlyphAtlas(uint32_t initial_size = 256, uint32_t max_size = 4096);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  // The largest width and height the atlas grows to.
  uint32_t max_size() const { return max_size_; }
  // Whether a bitmap of this size fits into the empty atlas at its largest.
  bool could_hold(uint32_t width, uint32_t height) const {
    return uint64_t{width} + 2 <= max_size_ && uint64_t{height} + 2 <= max_size_;
  }
  // width() × height() bytes, row after row, no padding between rows.
  std::span<const uint8_t> pixels() const { return pixels_; }

  // Copies a bitmap of `width` × `height` coverage bytes (rows `pitch` bytes apart, negative for
  // bottom-up rows) into a free place, with a one-pixel empty border around it, and returns that
  // place. Returns nothing when it cannot fit even at the largest size; the atlas is unchanged
  // then.
  std::optional<AtlasRegion> insert(uint32_t width, uint32_t height, const uint8_t* rows,
                                    int pitch);

  // Drops every bitmap and shrinks back to the initial size.
  void clear();

  // Changes whenever the size changes or bitmaps are dropped.
  uint64_t generation() const { return generation_; }
  // Changes only when bitmaps are dropped (clear), not when the atlas grows.
  uint64_t clear_count() const { return clear_count_; }

  // The smallest region holding every pixel changed since the last call (nothing when none did),
  // and forgets it.
  std::optional<AtlasRegion> take_dirty();

 private:
  struct Shelf {
    uint32_t y;
    uint32_t height;
    uint32_t used;  // width taken from the left
  };
  bool grow();
  void mark_dirty(const AtlasRegion& r);

  uint32_t initial_size_;
  uint32_t max_size_;
  uint32_t width_;
  uint32_t height_;
  std::vector<uint8_t> pixels_;
  std::vector<Shelf> shelves_;
  uint64_t generation_ = 0;
  uint64_t clear_count_ = 0;
  std::optional<AtlasRegion> dirty_;
};

}  // namespace glint::text
