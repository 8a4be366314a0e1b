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

// The scene's shader-widget program. It only reads the scene. One that does not show the scene
// only has the renderer prepare it: its pipeline is made, and what the pipeline draws ahead is
// drawn, before the scene is shown.
template <class Message>
class SceneProgram final : public ui::ShaderProgram<Message> {
 public:
  explicit SceneProgram(const Scene& scene, bool shown = true) : scene_(scene), shown_(shown) {}

  std::shared_ptr<ui::ShaderPrimitive> draw(ui::Cursor, ui::Rectangle) const override {
    std::shared_ptr<Primitive> primitive = draw_scene(scene_, Scene::Clock::now());
    primitive->shown = shown_;
    return primitive;
  }
  void redraw(ui::Cursor, ui::Rectangle,
              std::shared_ptr<ui::ShaderPrimitive>& kept) const override {
    Primitive& primitive = ui::reusable_primitive<Primitive>(kept);
    draw_scene(scene_, Scene::Clock::now(), primitive);
    primitive.shown = shown_;
  }

 private:
  const Scene& scene_;
  bool shown_;
};

}  // namespace glint::scene
