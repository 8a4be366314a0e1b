#pragma once

// A small builder over the script records, for composing a script in code: nodes that appear at a
// tick with their movement keys, links with their intervals, literal keys, texts, pan, zoom and
// shader visibility keys, and goals.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "core/vec2.hpp"
#include "nodes/script/animated_graph.hpp"

namespace glint::tools {

// A node of the script under construction.
struct Node {
  NodeIndex index = 0;
};

// What feeds a socket when a node is added: another node's value, or a literal.
using Input = std::variant<Node, float>;

struct TextStyle {
  bool title_font = false;
  bool background = false;
};

class ScriptBuilder {
 public:
  // The output node, Infinite from tick 0 at (0, 0), with its literal at tick 0.
  ScriptBuilder();

  Node output() const { return Node{script_.output}; }

  // A node of `kind` that exists from tick `at` on, first placed at `position`. Each socket gets
  // its kind's default literal at `at`; the inputs given, in socket order, then either key a
  // literal at `at` or link a node to the socket from `at` on.
  Node node(ShaderFunction kind, std::uint32_t at, Vec2 position,
            std::initializer_list<Input> inputs = {});
  // The node stops existing at tick `end`, and with it every link that touches it.
  void end_node(Node n, std::uint32_t end);
  // A movement key: the node is at `position` at tick `at`.
  void move(Node n, std::uint32_t at, Vec2 position);
  // A literal key of socket `socket`.
  void key(Node n, std::size_t socket, std::uint32_t at, float value);
  // The same for a literal that the walkers never read (one that only shapes the sky), which may
  // be keyed at any time. Composer::check_reaches confirms that it was not read after all.
  void key_unread(Node n, std::size_t socket, std::uint32_t at, float value);

  // A link from `from` to socket `socket` of `to`, from tick `at` on. Ends the link that fed the
  // socket until then, if any; a link that would close a cycle is a composition error.
  LinkIndex link(Node from, Node to, std::size_t socket, std::uint32_t at);
  // The link stops existing at tick `end`.
  void end_link(LinkIndex l, std::uint32_t end);
  // The link that feeds socket `socket` of `to` at tick `at`, if any.
  std::optional<LinkIndex> feeding(Node to, std::size_t socket, std::uint32_t at) const;
  // The node whose value feeds socket `socket` of `to` at tick `at`.
  std::optional<Node> source_of(Node to, std::size_t socket, std::uint32_t at) const;

  void pan(std::uint32_t at, Vec2 pan);
  void zoom(std::uint32_t at, float zoom);
  void show_shader(std::uint32_t at, bool shown);

  void text(std::uint32_t appear, std::uint32_t disappear, std::string content, Vec2 position,
            TextStyle style = {});

  void goal(Vec2 position, ShaderFunction unlocks);

  // Nothing that the walkers read may change before `tick` from now on: no node or link may
  // come or go earlier, and a literal key may not reshape the curve before it (a new last key
  // reshapes the segment between the two keys before it, so that segment must begin at `tick` or
  // later). Composing section by section keeps the reach times already simulated.
  void freeze(std::uint32_t tick) { frozen_ = tick; }
  // Nor may anything that the walkers read be placed at or after `tick`: a section composes its
  // own stretch of the track only.
  void limit(std::uint32_t tick) { limit_ = tick; }

  // The first position key of a node.
  Vec2 position_of(Node n) const;
  ShaderFunction kind_of(Node n) const;
  const AnimatedGraph& script() const { return script_; }
  // Counts the changes that the walkers can see (nodes, links, literals, goals), so that a
  // simulation of an unchanged script need not be run again.
  std::uint64_t version() const { return version_; }

 private:
  AnimatedNode& weight(Node n);
  const AnimatedNode& weight(Node n) const;

  void check_unfrozen(std::uint32_t at, const char* what) const;

  AnimatedGraph script_;
  std::uint32_t frozen_ = 0;
  std::uint32_t limit_ = 0xFFFF'FFFFu;
  std::uint64_t version_ = 0;
};

}  // namespace glint::tools
