/*
 * Packs single-channel glyph bitmaps into one growable pixel buffer with shelf packing and tracks
 * the rectangle changed since the last upload. insert places a bitmap on a shelf, opening a new
 * shelf or calling grow to double the buffer up to the maximum when none fits, and widens the
 * dirty rectangle. grow and clear bump the generation and mark the whole buffer dirty, since its
 * size or content changes wholesale; take_dirty hands the rectangle over and resets it.
 */
#include "platform/text/glyph_atlas.hpp"

#include <algorithm>
#include <cstring>

#include "core/fatal.hpp"

namespace glint::text {

namespace {
// Empty pixels kept between neighbouring bitmaps so that filtering never samples a neighbour.
constexpr uint32_t kGap = 1;
}  // namespace

GlyphAtlas::GlyphAtlas(uint32_t initial_size, uint32_t max_size)
    : initial_size_(initial_size),
      max_size_(max_size),
      width_(initial_size),
      height_(initial_size),
      pixels_(size_t{initial_size} * initial_size, 0) {
  // A zero initial size or a maximum below it is fatal.
  if (initial_size == 0 || max_size < initial_size) fatal("glyph atlas: invalid sizes");
}

std::optional<AtlasRegion> GlyphAtlas::insert(uint32_t width, uint32_t height, const uint8_t* rows,
                                              int pitch) {
  // Each bitmap reserves one extra column and row to its right and below; the first shelf and the
  // first column start at kGap, so every bitmap is gapped on all sides.
  const uint64_t need_w = uint64_t{width} + kGap;
  const uint64_t need_h = uint64_t{height} + kGap;
  if (!could_hold(width, height)) return std::nullopt;
  for (;;) {
    // Best shelf: the least tall one that is high enough. A shelf more than twice as tall as the
    // bitmap would waste its height, so a new shelf is opened instead while there is room.
    Shelf* best = nullptr;
    for (Shelf& s : shelves_) {
      if (s.height >= need_h && s.used + need_w <= width_ &&
          (best == nullptr || s.height < best->height)) {
        best = &s;
      }
    }
    // A 10-pixel-high bitmap needs 11 rows, so a 30-row shelf exceeds 22 and a new shelf is tried
    // first; the tall shelf is still used if no new one fits.
    if (best == nullptr || best->height > 2 * need_h) {
      // Shelves are only appended, so the last one is the lowest and new ones stack beneath it.
      const uint32_t top = shelves_.empty() ? kGap : shelves_.back().y + shelves_.back().height;
      if (top + need_h <= height_ && kGap + need_w <= width_) {
        shelves_.push_back(Shelf{top, static_cast<uint32_t>(need_h), kGap});
        best = &shelves_.back();
      }
    }
    if (best != nullptr) {
      const AtlasRegion r{best->used, best->y, width, height};
      best->used += static_cast<uint32_t>(need_w);
      for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* src = rows + static_cast<ptrdiff_t>(row) * pitch;
        // Rows are copied one by one because the source pitch can differ from the width.
        if (width != 0) std::memcpy(&pixels_[size_t{r.y + row} * width_ + r.x], src, width);
      }
      // Empty bitmaps get a region but dirty nothing.
      if (width != 0 && height != 0) mark_dirty(r);
      return r;
    }
    // Growth keeps every shelf in place and the loop retries, so wider rows can also let existing
    // shelves take more.
    if (!grow()) return std::nullopt;
  }
}

bool GlyphAtlas::grow() {
  if (width_ >= max_size_ && height_ >= max_size_) return false;
  // Each side doubles but is capped; 512 with a maximum of 1536 becomes 1024, then 1536.
  const uint32_t w = std::min(max_size_, width_ * 2);
  const uint32_t h = std::min(max_size_, height_ * 2);
  std::vector<uint8_t> bigger(size_t{w} * h, 0);
  // Old rows go to the top-left so regions already handed out keep their coordinates.
  for (uint32_t row = 0; row < height_; ++row) {
    std::memcpy(&bigger[size_t{row} * w], &pixels_[size_t{row} * width_], width_);
  }
  pixels_ = std::move(bigger);
  width_ = w;
  height_ = h;
  ++generation_;
  dirty_ = AtlasRegion{0, 0, width_, height_};
  return true;
}

void GlyphAtlas::clear() {
  width_ = initial_size_;
  height_ = initial_size_;
  // Regions handed out before are no longer valid once the pixels are zeroed.
  pixels_.assign(size_t{width_} * height_, 0);
  shelves_.clear();
  ++generation_;
  ++clear_count_;
  dirty_ = AtlasRegion{0, 0, width_, height_};
}

void GlyphAtlas::mark_dirty(const AtlasRegion& r) {
  if (!dirty_) {
    dirty_ = r;
    return;
  }
  // The union is the bounding box: (0,0,4,4) with (10,2,3,3) gives (0,0,13,5), including the
  // untouched pixels between.
  const uint32_t x0 = std::min(dirty_->x, r.x);
  const uint32_t y0 = std::min(dirty_->y, r.y);
  const uint32_t x1 = std::max(dirty_->x + dirty_->width, r.x + r.width);
  const uint32_t y1 = std::max(dirty_->y + dirty_->height, r.y + r.height);
  dirty_ = AtlasRegion{x0, y0, x1 - x0, y1 - y0};
}

std::optional<AtlasRegion> GlyphAtlas::take_dirty() {
  // Yields nullopt when nothing changed since the last call.
  std::optional<AtlasRegion> r = dirty_;
  dirty_.reset();
  return r;
}

}  // namespace glint::text
