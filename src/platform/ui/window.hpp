#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "platform/gpu/context.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/event.hpp"
#include "platform/ui/window_mode.hpp"

struct SDL_Window;
struct SDL_Cursor;

namespace glint::ui {

// The display server a window is opened on.
enum class WindowSystem { X11, Wayland };

// The frame a window manager draws around a window (title bar and borders), in logical pixels.
struct WindowFrame {
  int top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const WindowFrame&) const = default;
};

// The one window of an application, on SDL2, on X11 or natively on Wayland. Input arrives as
// toolkit events in logical pixels.
class Window {
 public:
  struct Sink {
    std::function<void(const Event&)> event;
    std::function<void()> resized;
    std::function<void()> close_requested;
  };

  // Opens the window with SDL's video driver for the given display server, or, with none, the
  // driver that SDL_VIDEODRIVER names. It has no GPU surface yet (see open_window).
  static Result<std::unique_ptr<Window>, std::string> open(std::optional<WindowSystem> system,
                                                           const std::string& title,
                                                           const std::string& app_id,
                                                           const WindowSettings& settings);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  gpu::NativeWindow native() const { return native_; }
  Size logical_size() const;
  uint32_t pixel_width() const;
  uint32_t pixel_height() const;
  float scale_factor() const;
  std::string title() const;

  void set_mode(WindowMode mode);
  WindowMode mode() const;
  void set_cursor(CursorShape shape);
  // Shows a window that was opened hidden.
  void show();

  // Delivers every pending window event to the sink. With `wait` it first blocks until an event
  // arrives, at most timeout_ms. A move or resize of the window ends the batch, so that the
  // events after it are delivered once the resize has been handled and the pointer followed.
  void pump(Sink& sink, bool wait, int timeout_ms);

  // After a move, resize or change of mode of the window, which moves it under a pointer that
  // stands still without a motion event: delivers the pointer's place in the window, so that
  // hover follows it and the next press acts where it is (a press, release or wheel step before
  // then takes the place first). Call it after every pump, once the sink has handled the resize,
  // so that the place is taken against the new layout; it waits for events still to be read.
  void follow_pointer(Sink& sink);

  // Wakes a pump that is waiting; callable from any thread.
  static void wake();

 private:
  Window() = default;
  void flush_key(Sink& sink);
  // Gives a windowed window the size it last had while windowed (at first the settings' size),
  // made smaller where the display's usable area does not hold it with its frame, and centres it
  // there with the frame.
  void place_windowed();
  // Where the pointer is in the window, in logical pixels, when it is on the window's screen.
  std::optional<Point> pointer_place() const;
  // The pointer's place as a CursorMoved, when it is over the window.
  void deliver_pointer(Sink& sink);

  SDL_Window* window_ = nullptr;
  gpu::NativeWindow native_;
  Size windowed_size_;        // what leaving fullscreen restores, fitted to the display
  WindowFrame placed_frame_;  // the frame the windowed window was last placed inside
  CursorShape cursor_shape_ = CursorShape::Default;
  SDL_Cursor* cursors_[7] = {};
  // A key press waits for the text event that follows it, so that it carries the character the
  // layout and modifiers give.
  std::optional<KeyPressed> pending_key_;
  // The window moved or changed its size or mode since the pointer's place was last delivered.
  bool pointer_stale_ = false;
  int pointer_waits_ = 0;  // rounds of events that the place has waited for
};

// A window and the GPU context that presents into it (released before the window, whose
// surface it holds).
struct WindowWithGpu {
  std::unique_ptr<Window> window;
  std::shared_ptr<gpu::Context> gpu;
};

// Opens the window on the display server the environment names and makes the GPU context that
// presents into it (`options.window` is set here). Where WAYLAND_DISPLAY is set (or
// SDL_VIDEODRIVER is "wayland"), a native Wayland window is tried first; where it cannot start
// (no compositor with a seat, no window, or no GPU adapter that presents into its surface), the
// window opens on X11 instead (XWayland on a Wayland desktop), with one log line saying why.
// Where only DISPLAY is set, or SDL_VIDEODRIVER is "x11", the window is an X11 one; any other
// SDL_VIDEODRIVER is left to SDL. The error names what failed.
Result<WindowWithGpu, std::string> open_window(const std::string& title, const std::string& app_id,
                                               const WindowSettings& settings,
                                               gpu::ContextOptions options);

// The window's swap chain: configured for the window's pixel size, in the sRGB form of the
// surface's preferred format when it offers one.
class WindowSurface {
 public:
  WindowSurface(std::shared_ptr<const gpu::Context> gpu, bool vsync);
  WGPUTextureFormat format() const { return format_; }
  void configure(uint32_t width, uint32_t height);
  // The texture to draw the next frame into, or nothing when the surface must be reconfigured
  // (the frame is skipped then).
  struct Frame {
    gpu::Texture texture;
    gpu::TextureView view;
  };
  std::optional<Frame> acquire();
  // Shows the acquired frame, then lets Dawn free what finished frames released.
  void present();

 private:
  std::shared_ptr<const gpu::Context> gpu_;
  WGPUTextureFormat format_ = WGPUTextureFormat::Undefined;
  WGPUPresentMode present_mode_ = WGPUPresentMode::Fifo;
  WGPUCompositeAlphaMode alpha_mode_ = WGPUCompositeAlphaMode::Auto;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
};

// Hands a URL to the desktop's default handler.
Result<Ok, std::string> open_url(std::string_view url);

}  // namespace glint::ui
