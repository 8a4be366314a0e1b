#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "platform/ui/widgets/shader.hpp"
#include "scene/pipeline/primitive.hpp"
#include "scene/scene.hpp"

namespace glint::scene {

// Seconds since the numerals started, as the numerals shader reads them: 0 when there is no start
// or it lies in the future.
float numeral_size(std::optional<Scene::Clock::time_point> start, Scene::Clock::time_point now);

// The frame's primitive at `now`: copies of the scene's literals, all its bones, its shader (the
// module shared), goal rings, target size and character count, and its uniforms with
// `numeral_size` taken from the numerals' clock (the stored value is ignored).
std::shared_ptr<Primitive> draw_scene(const Scene& scene, Scene::Clock::time_point now);
// The same into `primitive`, whatever it held, in the storage it has.
void draw_scene(const Scene& scene, Scene::Clock::time_point now, Primitive& primitive);

// The scene's shader-widget program. It only reads the scene.
template <class Message>
class SceneProgram final : public ui::ShaderProgram<Message> {
 public:
  explicit SceneProgram(const Scene& scene) : scene_(scene) {}

  std::shared_ptr<ui::ShaderPrimitive> draw(ui::Cursor, ui::Rectangle) const override {
    return draw_scene(scene_, Scene::Clock::now());
  }
  void redraw(ui::Cursor, ui::Rectangle,
              std::shared_ptr<ui::ShaderPrimitive>& kept) const override {
    draw_scene(scene_, Scene::Clock::now(), ui::reusable_primitive<Primitive>(kept));
  }

 private:
  const Scene& scene_;
};

}  // namespace glint::scene
