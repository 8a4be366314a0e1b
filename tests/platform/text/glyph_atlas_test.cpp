/*
 * Tests GlyphAtlas on its own. It covers copying bitmaps in with positive and negative row pitch,
 * and packing with a one-pixel gap around every region and the border. It also covers growing up
 * to the largest side while keeping placed bitmaps, refusing when full, tracking the dirty
 * rectangle to upload, and clearing. The size checks show the constructor takes the starting side
 * first and the largest side second. insert returns the placed region or nothing. Every bitmap
 * comes from pattern, so holds can tell a misplaced copy from a correct one byte by byte.
 */
#include "platform/text/glyph_atlas.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace glint::text {
namespace {

// A bitmap whose every byte tells where it is, so a copy in the wrong place shows.
std::vector<uint8_t> pattern(uint32_t w, uint32_t h, uint8_t seed) {
  std::vector<uint8_t> b(size_t{w} * h);
  for (uint32_t y = 0; y < h; ++y) {
    // Each byte is seed + 7x + 31y + 1, modulo 256. With seed 0, the byte at (x = 1, y = 2) holds
    // 70, so neighbours differ both along and across rows.
    for (uint32_t x = 0; x < w; ++x) b[y * w + x] = static_cast<uint8_t>(seed + 7 * x + 31 * y + 1);
  }
  return b;
}

bool holds(const GlyphAtlas& atlas, const AtlasRegion& r, const std::vector<uint8_t>& b) {
  for (uint32_t y = 0; y < r.height; ++y) {
    for (uint32_t x = 0; x < r.width; ++x) {
      // The atlas is one byte per pixel, row-major, with width() bytes per row.
      if (atlas.pixels()[size_t{r.y + y} * atlas.width() + r.x + x] != b[y * r.width + x]) {
        return false;
      }
    }
  }
  return true;
}

TEST(GlyphAtlas, CopiesRowsTopDownAndBottomUp) {
  GlyphAtlas atlas(64, 64);
  const auto b = pattern(5, 3, 0);
  // The last argument is the row pitch in bytes: 5 means the rows follow each other forward in
  // memory.
  const auto down = atlas.insert(5, 3, b.data(), 5);
  ASSERT_TRUE(down);
  EXPECT_TRUE(holds(atlas, *down, b));
  // Bottom-up storage: the pointer is at the first (top) row, rows go backwards in memory.
  std::vector<uint8_t> flipped(b.rbegin(), b.rend());
  for (uint32_t y = 0; y < 3; ++y)
    std::reverse(flipped.begin() + y * 5, flipped.begin() + y * 5 + 5);
  // Starting at offset 10 with pitch -5 reads rows at offsets 10, 5 and 0, which are b's rows in
  // order.
  const auto up = atlas.insert(5, 3, flipped.data() + 2 * 5, -5);
  ASSERT_TRUE(up);
  EXPECT_TRUE(holds(atlas, *up, b));
}

TEST(GlyphAtlas, PlacesDoNotTouchAndStayInside) {
  GlyphAtlas atlas(64, 256);
  std::vector<AtlasRegion> placed;
  for (uint32_t i = 0; i < 120; ++i) {
    // Widths run from 1 to 13 and heights from 1 to 17, mixed so the packer meets many shapes.
    const uint32_t w = 1 + (i * 7) % 13;
    const uint32_t h = 1 + (i * 5) % 17;
    const auto b = pattern(w, h, static_cast<uint8_t>(i));
    const auto r = atlas.insert(w, h, b.data(), static_cast<int>(w));
    ASSERT_TRUE(r) << i;
    placed.push_back(*r);
  }
  for (size_t i = 0; i < placed.size(); ++i) {
    const AtlasRegion& a = placed[i];
    // This is the border gap: nothing sits at column or row 0, and a free pixel remains before the
    // right and bottom edges.
    EXPECT_GE(a.x, 1u);
    EXPECT_GE(a.y, 1u);
    EXPECT_LE(a.x + a.width + 1, atlas.width());
    EXPECT_LE(a.y + a.height + 1, atlas.height());
    for (size_t j = i + 1; j < placed.size(); ++j) {
      const AtlasRegion& b = placed[j];
      // With the one-pixel gap, even the regions grown by one pixel must not overlap.
      const bool apart = a.x + a.width + 1 <= b.x || b.x + b.width + 1 <= a.x ||
                         a.y + a.height + 1 <= b.y || b.y + b.height + 1 <= a.y;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
  }
}

TEST(GlyphAtlas, GrowingKeepsEveryBitmapInPlace) {
  GlyphAtlas atlas(32, 128);
  std::vector<std::pair<AtlasRegion, std::vector<uint8_t>>> placed;
  const uint64_t generation = atlas.generation();
  // Inserts 10 × 10 bitmaps until the 32-wide atlas has to grow.
  while (atlas.width() < 64) {
    auto b = pattern(10, 10, static_cast<uint8_t>(placed.size()));
    const auto r = atlas.insert(10, 10, b.data(), 10);
    ASSERT_TRUE(r);
    placed.emplace_back(*r, std::move(b));
  }
  // The atlas grows as a square, doubling from 32 to 64.
  EXPECT_EQ(atlas.height(), 64u);
  EXPECT_EQ(atlas.pixels().size(), 64u * 64u);
  EXPECT_GT(atlas.generation(), generation);
  EXPECT_EQ(atlas.clear_count(), 0u);
  for (const auto& [r, b] : placed) EXPECT_TRUE(holds(atlas, r, b));
  // After growing, the whole texture has to be uploaded again.
  EXPECT_EQ(atlas.take_dirty(), (AtlasRegion{0, 0, 64, 64}));
}

TEST(GlyphAtlas, FullAtLargestSizeRefusesAndChangesNothing) {
  GlyphAtlas atlas(16, 32);
  const auto big = pattern(40, 4, 1);
  // 40 pixels exceed even the largest side of 32, so this insert is refused before anything is
  // placed.
  EXPECT_FALSE(atlas.insert(40, 4, big.data(), 40));
  const auto b = pattern(14, 14, 2);
  int fitted = 0;
  while (atlas.insert(14, 14, b.data(), 14)) ++fitted;
  EXPECT_EQ(fitted, 4);  // 2 × 2 of 14 + gaps in 32 × 32
  // Snapshots the pixels and the generation, to show that the failed insert leaves both untouched.
  const std::vector<uint8_t> before(atlas.pixels().begin(), atlas.pixels().end());
  const uint64_t generation = atlas.generation();
  EXPECT_FALSE(atlas.insert(14, 14, b.data(), 14));
  EXPECT_EQ(std::vector<uint8_t>(atlas.pixels().begin(), atlas.pixels().end()), before);
  EXPECT_EQ(atlas.generation(), generation);
}

TEST(GlyphAtlas, DirtyRegionIsTheUnionSinceLastTaken) {
  GlyphAtlas atlas(64, 64);
  // Nothing has been inserted yet, so there is nothing to upload.
  EXPECT_FALSE(atlas.take_dirty());
  const auto b = pattern(4, 6, 0);
  const auto r1 = atlas.insert(4, 6, b.data(), 4);
  const auto r2 = atlas.insert(4, 6, b.data(), 4);
  ASSERT_TRUE(r1 && r2);
  const auto dirty = atlas.take_dirty();
  ASSERT_TRUE(dirty);
  EXPECT_EQ(dirty->x, std::min(r1->x, r2->x));
  EXPECT_EQ(dirty->y, std::min(r1->y, r2->y));
  EXPECT_EQ(dirty->x + dirty->width, std::max(r1->x + r1->width, r2->x + r2->width));
  EXPECT_EQ(dirty->y + dirty->height, std::max(r1->y + r1->height, r2->y + r2->height));
  // Taking the dirty region resets it, so a second call finds nothing.
  EXPECT_FALSE(atlas.take_dirty());
  const auto r3 = atlas.insert(4, 6, b.data(), 4);
  // After a reset, one insert makes the dirty region exactly its own region.
  EXPECT_EQ(atlas.take_dirty(), r3);
}

TEST(GlyphAtlas, ClearDropsBitmapsAndShrinks) {
  GlyphAtlas atlas(16, 64);
  const auto b = pattern(12, 12, 3);
  while (atlas.width() < 64) ASSERT_TRUE(atlas.insert(12, 12, b.data(), 12));
  const uint64_t generation = atlas.generation();
  // The atlas had grown to 64 by 64. Clearing returns it to its starting side of 16 and counts the
  // clear.
  atlas.clear();
  EXPECT_EQ(atlas.width(), 16u);
  EXPECT_EQ(atlas.height(), 16u);
  EXPECT_EQ(atlas.clear_count(), 1u);
  EXPECT_GT(atlas.generation(), generation);
  for (uint8_t p : atlas.pixels()) ASSERT_EQ(p, 0);
  const auto r = atlas.insert(12, 12, b.data(), 12);
  ASSERT_TRUE(r);
  // With everything dropped, the first region again lands just inside the one-pixel border, at (1,
  // 1).
  EXPECT_EQ(r->x, 1u);
  EXPECT_EQ(r->y, 1u);
}

}  // namespace
}  // namespace glint::text
