#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/font_registry.hpp"
#include "platform/text/text_types.hpp"

struct hb_buffer_t;

namespace glint::text {

// One glyph of a shaped paragraph, in font units; the cluster counts from the paragraph's start.
struct ShapedGlyph {
  uint32_t glyph = 0;
  uint32_t cluster = 0;
  int32_t x_advance = 0;
  int32_t x_offset = 0;
  int32_t y_offset = 0;
};

// Paragraphs shaped by HarfBuzz, kept by font and text. Shaping is the costly part of a layout,
// and the same texts (a shader listing, the labels of a graph) are laid out frame after frame, so
// shaped paragraphs are kept until a frame ends without them. Their text bytes are bounded too
// (for a program that lays out without frames): past the bound the whole store is emptied and
// fills again with what is in use.
class ShapeCache {
 public:
  ShapeCache();
  ~ShapeCache();
  ShapeCache(const ShapeCache&) = delete;
  ShapeCache& operator=(const ShapeCache&) = delete;

  // The glyphs of one paragraph (no line break inside) in the font, shaped on its own. The
  // reference stays valid until the next call.
  const std::vector<ShapedGlyph>& shape(std::string_view paragraph, FontId id, const Face& face);

  // Lets go of the paragraphs that the frame now ending did not shape.
  void end_frame();

 private:
  // Found by font and text without making a key string.
  struct Key {
    uint32_t font = 0;
    std::string text;
  };
  struct KeyView {
    uint32_t font = 0;
    std::string_view text;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(const KeyView& k) const {
      return std::hash<std::string_view>{}(k.text) ^ (size_t{k.font} * 0x9E3779B97F4A7C15ull);
    }
    size_t operator()(const Key& k) const { return (*this)(KeyView{k.font, k.text}); }
  };
  struct KeyEqual {
    using is_transparent = void;
    static KeyView view(const Key& k) { return {k.font, k.text}; }
    static KeyView view(const KeyView& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return view(a).font == view(b).font && view(a).text == view(b).text;
    }
  };
  struct Shaped {
    std::vector<ShapedGlyph> glyphs;
    uint64_t frame = 0;  // the last frame that laid it out
  };

  hb_buffer_t* buffer_ = nullptr;
  std::unordered_map<Key, Shaped, KeyHash, KeyEqual> shaped_;
  size_t shaped_bytes_ = 0;
  uint64_t frame_ = 0;
};

}  // namespace glint::text
