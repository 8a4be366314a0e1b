#pragma once

namespace glint::ui {

enum class WindowMode { Windowed, Fullscreen };

}  // namespace glint::ui
