#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "scene/pipeline/scene_wgsl.hpp"

namespace glint::nodes {

// The WGSL programs of the node view, each a shader module of its own.
enum class NodeProgram {
  Node,
  Symbol,
  Link,
  NodeLinkFragment,
  Background,
  Socket,
  Outline,
  PreviewTray,
  Blit,
  DualKawase,
  PreviewVertex,
};

inline constexpr std::size_t node_program_count = 11;

// The label of each program's module, indexed by the program.
inline constexpr std::array<std::string_view, node_program_count> node_program_labels = {
    "Node Shader",
    "Symbol Shader",
    "Link Shader",
    "Node/Link Frag shader",
    "Node Background Shaders",
    "Node Socket Shaders",
    "Node Outline Shaders",
    "Node Preview Tray Shader",
    "Node Blit Vertex Shader",
    "Nodes Dual Kawase Shader",
    "Node Editor Preview Vertex Shader",
};

constexpr std::string_view label(NodeProgram program) {
  return node_program_labels[static_cast<std::size_t>(program)];
}

// The text of a program, joined from its pieces: the node header before the node-space
// programs, the shading library before the two lit fragment programs, the scene's texture blit
// for the blit, the scene's image quad after the blur, the preview header and `raytrace_cube`
// before the preview vertex program. The background's and the blit's per-sample varyings are
// interpolated as given.
std::string node_program_source(NodeProgram program, scene::Interpolation interpolation);

}  // namespace glint::nodes
