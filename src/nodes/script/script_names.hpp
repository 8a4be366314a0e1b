#pragma once

#include <array>
#include <string_view>

#include "nodes/graph/elements/shader_function.hpp"

namespace glint {

// The names under which the script text writes the variants, indexed by the variant.
inline constexpr std::array<std::string_view, shader_function_count> shader_function_names = {
    "Add", "Multiply", "Divide", "Subtract", "Step",   "Modulo", "Abs",      "Sqrt",
    "Sin", "Atan2",    "InputX", "InputY",   "InputT", "Output", "LineStep", "Cube",
};
inline constexpr std::array<std::string_view, 2> text_colour_names = {"White", "Black"};
inline constexpr std::array<std::string_view, 2> interval_names = {"Finite", "Infinite"};
inline constexpr std::array<std::string_view, 2> edge_property_names = {"undirected", "directed"};

}  // namespace glint
