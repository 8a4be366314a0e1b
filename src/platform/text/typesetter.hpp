#pragma once

#include <string_view>
#include <vector>

#include "platform/text/font_registry.hpp"
#include "platform/text/shape_cache.hpp"
#include "platform/text/text_types.hpp"

namespace glint::text {

// Lays a text out: each paragraph shaped (through the shape cache), wrapped greedily by words at
// the style's width, and the lines and the block aligned around an anchor (TextStyle says how).
// Its scratch space is kept between layouts, so that laying out paragraphs shaped before into a
// layout that has held as much allocates nothing.
class Typesetter {
 public:
  void layout(std::string_view text, const TextStyle& style, float x, float y, const Face& face,
              ShapeCache& shapes, Layout& out);

 private:
  std::vector<float> pen_;  // pen position of each glyph of a paragraph, and one past the end
};

}  // namespace glint::text
