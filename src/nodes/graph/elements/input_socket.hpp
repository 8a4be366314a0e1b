#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/inline_vec.hpp"

namespace glint {

// One input of a node: an optional label and the value fed in while no link ends on it.
struct InputSocket {
  std::optional<std::string_view> label;
  float literal = 0.0f;

  friend constexpr bool operator==(const InputSocket&, const InputSocket&) = default;
};

inline constexpr std::size_t max_sockets = 4;
using Sockets = InlineVec<InputSocket, max_sockets>;

}  // namespace glint
