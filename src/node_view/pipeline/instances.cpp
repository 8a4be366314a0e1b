/*
 * Gives the node view's instance records text forms for logs and tests, each as its name followed
 * by its fields in layout order. Positions and directions are turned into two-float arrays and
 * colours are printed as arrays, so fmt's range support writes both as "[a, b]".
 */
#include "node_view/pipeline/instances.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace glint::nodes {
namespace {

// A std::array rather than Vec2, so fmt/ranges prints it as "[x, y]" with no formatter of its own.
std::array<float, 2> pair(Vec2 v) { return {v.x, v.y}; }

}  // namespace

std::string to_string(const NodeInstance& i) {
  return fmt::format(
      "NodeInstance {{ position: {}, selected: {}, menu: {}, open: {}, colour_main: {}, "
      "colour_body: {} }}",
      pair(i.position), i.selected, i.menu, i.open, i.colour_main, i.colour_body);
}

std::string to_string(const SymbolInstance& i) {
  return fmt::format("SymbolInstance {{ position: {}, selected: {}, menu: {} }}", pair(i.position),
                     i.selected, i.menu);
}

std::string to_string(const LinkInstance& i) {
  return fmt::format(
      "LinkInstance {{ colour: {}, start_position: {}, end_position: {}, start_direction: {}, "
      "end_direction: {}, radius: {} }}",
      i.colour, pair(i.start_position), pair(i.end_position), pair(i.start_direction),
      pair(i.end_direction), i.radius);
}

std::string to_string(const SocketInstance& i) {
  return fmt::format("SocketInstance {{ position: {}, selected: {} }}", pair(i.position),
                     i.selected);
}

std::string to_string(const PreviewInstance& i) {
  // node is printed as a plain number, the same one the preview program uses to pick a node.
  return fmt::format("PreviewInstance {{ position: {}, node: {}, visibility: {} }}",
                     pair(i.position), i.node, i.visibility);
}

// Each stream operator writes exactly the to_string text, so both forms always match.
std::ostream& operator<<(std::ostream& out, const NodeInstance& i) { return out << to_string(i); }
std::ostream& operator<<(std::ostream& out, const SymbolInstance& i) { return out << to_string(i); }
std::ostream& operator<<(std::ostream& out, const LinkInstance& i) { return out << to_string(i); }
std::ostream& operator<<(std::ostream& out, const SocketInstance& i) { return out << to_string(i); }
std::ostream& operator<<(std::ostream& out, const PreviewInstance& i) {
  return out << to_string(i);
}

}  // namespace glint::nodes
