#include "platform/ui/window.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <spdlog/spdlog.h>
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/utf8.hpp"
#include "platform/ui/wayland_compositor.hpp"

// The X11 headers that SDL_syswm.h pulls in define names the toolkit uses.
#undef CursorShape
#undef Status

namespace glint::ui {
namespace {

Uint32 wake_event_type() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

std::optional<NamedKey> named_key(SDL_Keycode k) {
  switch (k) {
    case SDLK_SPACE:
      return NamedKey::Space;
    case SDLK_ESCAPE:
      return NamedKey::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return NamedKey::Enter;
    case SDLK_TAB:
      return NamedKey::Tab;
    case SDLK_BACKSPACE:
      return NamedKey::Backspace;
    case SDLK_DELETE:
      return NamedKey::Delete;
    case SDLK_LEFT:
      return NamedKey::ArrowLeft;
    case SDLK_RIGHT:
      return NamedKey::ArrowRight;
    case SDLK_UP:
      return NamedKey::ArrowUp;
    case SDLK_DOWN:
      return NamedKey::ArrowDown;
    case SDLK_HOME:
      return NamedKey::Home;
    case SDLK_END:
      return NamedKey::End;
    case SDLK_PAGEUP:
      return NamedKey::PageUp;
    case SDLK_PAGEDOWN:
      return NamedKey::PageDown;
    case SDLK_F1:
      return NamedKey::F1;
    case SDLK_F2:
      return NamedKey::F2;
    case SDLK_F3:
      return NamedKey::F3;
    case SDLK_F4:
      return NamedKey::F4;
    case SDLK_F5:
      return NamedKey::F5;
    case SDLK_F6:
      return NamedKey::F6;
    case SDLK_F7:
      return NamedKey::F7;
    case SDLK_F8:
      return NamedKey::F8;
    case SDLK_F9:
      return NamedKey::F9;
    case SDLK_F10:
      return NamedKey::F10;
    case SDLK_F11:
      return NamedKey::F11;
    case SDLK_F12:
      return NamedKey::F12;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return NamedKey::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return NamedKey::Control;
    case SDLK_LALT:
    case SDLK_RALT:
      return NamedKey::Alt;
    case SDLK_LGUI:
    case SDLK_RGUI:
      return NamedKey::Super;
    default:
      return std::nullopt;
  }
}

std::string utf8(uint32_t cp) {
  std::string s;
  append_utf8(s, cp);
  return s;
}

Modifiers modifiers_of(Uint16 mod) {
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0,
          (mod & KMOD_GUI) != 0};
}

Key key_of(const SDL_Keysym& sym) {
  if (auto named = named_key(sym.sym)) return Key::of(*named);
  if (sym.sym > 0 && (sym.sym & SDLK_SCANCODE_MASK) == 0) return Key::of(utf8(uint32_t(sym.sym)));
  return Key::of(std::string());
}

MouseButton button_of(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return MouseButton::Left;
    case SDL_BUTTON_RIGHT:
      return MouseButton::Right;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::Middle;
    default:
      return MouseButton::Other;
  }
}

SDL_SystemCursor system_cursor(CursorShape s) {
  switch (s) {
    case CursorShape::Default:
      return SDL_SYSTEM_CURSOR_ARROW;
    case CursorShape::Pointer:
      return SDL_SYSTEM_CURSOR_HAND;
    case CursorShape::Grab:
      return SDL_SYSTEM_CURSOR_HAND;
    case CursorShape::Grabbing:
      return SDL_SYSTEM_CURSOR_SIZEALL;
    case CursorShape::ResizeHorizontal:
      return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorShape::Crosshair:
      return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorShape::Text:
      return SDL_SYSTEM_CURSOR_IBEAM;
  }
  return SDL_SYSTEM_CURSOR_ARROW;
}

// Where a windowed window of the given size goes, inside the frame that the window manager draws
// around it: that size where the display's usable area (the screen less the desktop's panels)
// holds it with its frame, else the largest size of the same aspect ratio that fits, the frame
// centred in that area.
SDL_Rect windowed_place(int display, Size size, const WindowFrame& frame) {
  const int width = std::max(int(size.width), 1), height = std::max(int(size.height), 1);
  SDL_Rect area{};
  if (SDL_GetDisplayUsableBounds(display, &area) != 0 || area.w <= 0 || area.h <= 0)
    return {int(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
            int(SDL_WINDOWPOS_CENTERED_DISPLAY(display)), width, height};
  // What the frame leaves of the area for the window itself.
  area.x += frame.left;
  area.y += frame.top;
  area.w = std::max(area.w - frame.left - frame.right, 1);
  area.h = std::max(area.h - frame.top - frame.bottom, 1);
  SDL_Rect place{0, 0, width, height};
  if (width > area.w || height > area.h) {
    if (int64_t(area.w) * height <= int64_t(area.h) * width) {
      place.w = area.w;
      place.h = std::max(int(int64_t(area.w) * height / width), 1);
    } else {
      place.w = std::max(int(int64_t(area.h) * width / height), 1);
      place.h = area.h;
    }
  }
  place.x = area.x + (area.w - place.w) / 2;
  place.y = area.y + (area.h - place.h) / 2;
  return place;
}

// The frame around the window as the window manager last told it (none without one, and none
// around a fullscreen window).
WindowFrame frame_of(SDL_Window* window) {
  WindowFrame frame;
  if (SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0)
    return {};
  return frame;
}

}  // namespace

Result<std::unique_ptr<Window>, std::string> Window::open(std::optional<WindowSystem> system,
                                                          const std::string& title,
                                                          const std::string& app_id,
                                                          const WindowSettings& settings) {
  // The hint outranks SDL_VIDEODRIVER; without a system, SDL reads that variable itself.
  if (system) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, *system == WindowSystem::X11 ? "x11" : "wayland",
                            SDL_HINT_OVERRIDE);
  } else {
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  if (!app_id.empty()) SDL_SetHint(SDL_HINT_APP_NAME, app_id.c_str());
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return Err(std::string("could not open a window: ") + SDL_GetError());
  auto w = std::unique_ptr<Window>(new Window());
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!settings.decorated) flags |= SDL_WINDOW_BORDERLESS;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  flags |= settings.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  // A window that starts fullscreen is made as large as its display and placed on it, so that it
  // covers the display even where no window manager carries out the fullscreen request (an X
  // server without one leaves the window at its asked size, centred, partly off the screen).
  // Windowed, it has the size of the settings, or less where the display cannot hold that.
  // (Wayland places windows itself.)
  // The frame is not known before the window is shown: the window is placed again once it is.
  SDL_Rect place = windowed_place(0, settings.size, {});
  if (SDL_Rect display{}; settings.fullscreen && SDL_GetDisplayBounds(0, &display) == 0)
    place = display;
  w->window_ = SDL_CreateWindow(title.c_str(), place.x, place.y, place.w, place.h, flags);
  if (w->window_ == nullptr) return Err(std::string("could not open a window: ") + SDL_GetError());
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w->window_, &info))
    return Err(std::string("could not reach the window's display server: ") + SDL_GetError());
  if (info.subsystem == SDL_SYSWM_X11) {
    w->native_ = gpu::XlibWindow{info.info.x11.display, uint64_t(info.info.x11.window)};
  } else if (info.subsystem == SDL_SYSWM_WAYLAND) {
    w->native_ = gpu::WaylandSurface{info.info.wl.display, info.info.wl.surface};
  } else {
    return Err(std::string("the window is neither an X11 nor a Wayland window (video driver ") +
               SDL_GetCurrentVideoDriver() + ")");
  }
  w->windowed_size_ = settings.size;
  wake_event_type();
  SDL_StartTextInput();
  return w;
}

namespace {

// The display servers to try, in order, for what the environment names.
std::vector<std::optional<WindowSystem>> window_systems() {
  const char* named = std::getenv("SDL_VIDEODRIVER");
  if (named != nullptr && *named != '\0') {
    if (strcasecmp(named, "x11") == 0) return {WindowSystem::X11};
    if (strcasecmp(named, "wayland") == 0) return {WindowSystem::Wayland, WindowSystem::X11};
    return {std::nullopt};
  }
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && *wayland != '\0') return {WindowSystem::Wayland, WindowSystem::X11};
  return {WindowSystem::X11};
}

Result<WindowWithGpu, std::string> open_on(std::optional<WindowSystem> system,
                                           const std::string& title, const std::string& app_id,
                                           const WindowSettings& settings,
                                           gpu::ContextOptions options) {
  const bool wayland = system == WindowSystem::Wayland;
  if (wayland) {
    // Mesa's EGL takes the displays that SDL hands it for displays of the platform EGL_PLATFORM
    // names, and crashes on a Wayland display taken for an X11 one.
    const char* egl = std::getenv("EGL_PLATFORM");
    if (egl != nullptr && *egl != '\0' && std::string_view(egl) != "wayland")
      return Err("EGL_PLATFORM=" + std::string(egl) + " keeps EGL off Wayland");
    if (auto usable = check_wayland_compositor(); !usable) return Err(std::move(usable).error());
  }
  // A Wayland window stays hidden until its surface is known to present, so that a window that
  // gives way to an X11 one is never seen.
  WindowSettings opened = settings;
  if (wayland) opened.visible = false;
  auto window = Window::open(system, title, app_id, opened);
  if (!window) return Err(std::move(window).error());
  options.window = window.value()->native();
  auto gpu = gpu::Context::create(options);
  if (!gpu) return Err("no usable GPU: " + gpu.error());
  if (wayland && settings.visible) window.value()->show();
  return WindowWithGpu{std::move(window).value(), std::move(gpu).value()};
}

}  // namespace

Result<WindowWithGpu, std::string> open_window(const std::string& title, const std::string& app_id,
                                               const WindowSettings& settings,
                                               gpu::ContextOptions options) {
  const std::vector<std::optional<WindowSystem>> systems = window_systems();
  std::string no_wayland;  // why the native Wayland window could not start
  for (std::size_t i = 0; i < systems.size(); ++i) {
    auto opened = open_on(systems[i], title, app_id, settings, options);
    if (opened) return opened;
    if (i + 1 == systems.size()) {
      if (no_wayland.empty()) return Err(std::move(opened).error());
      return Err(opened.error() + " (and no native Wayland window: " + no_wayland + ")");
    }
    // Only a Wayland attempt is followed by another.
    no_wayland = std::move(opened).error();
    spdlog::warn("No native Wayland window ({}); the window opens on X11 (XWayland) instead",
                 no_wayland);
  }
  return Err(std::string("no display server to open a window on"));
}

Window::~Window() {
  for (SDL_Cursor* c : cursors_)
    if (c != nullptr) SDL_FreeCursor(c);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Size Window::logical_size() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {float(w), float(h)};
}
uint32_t Window::pixel_width() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  return uint32_t(std::max(w, 0));
}
uint32_t Window::pixel_height() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  return uint32_t(std::max(h, 0));
}
float Window::scale_factor() const {
  Size s = logical_size();
  return s.width > 0 ? float(pixel_width()) / s.width : 1.0f;
}
std::string Window::title() const { return SDL_GetWindowTitle(window_); }

void Window::set_mode(WindowMode mode) {
  if (mode == this->mode()) return;
  pointer_stale_ = true;
  const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  if (mode == WindowMode::Fullscreen) {
    // Made as large as the display and placed on it first, as when it opens fullscreen: without
    // a window manager the request alone leaves the window at its windowed size, while SDL
    // reports the display's size as the window's.
    if (SDL_Rect bounds{}; SDL_GetDisplayBounds(display, &bounds) == 0) {
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, bounds.w, bounds.h);
    }
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) return;
    spdlog::warn("The window could not go fullscreen: {}", SDL_GetError());
  } else {
    SDL_SetWindowFullscreen(window_, 0);
  }
  // Not every window manager (nor the lack of one) restores the size and place the window had
  // before.
  place_windowed();
}

void Window::place_windowed() {
  const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  placed_frame_ = frame_of(window_);
  const SDL_Rect place = windowed_place(display, windowed_size_, placed_frame_);
  SDL_SetWindowSize(window_, place.w, place.h);
  // SDL places the window itself, the frame as far up and left as the frame it knows of.
  SDL_SetWindowPosition(window_, place.x, place.y);
}

WindowMode Window::mode() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0 ? WindowMode::Fullscreen
                                                                    : WindowMode::Windowed;
}

void Window::set_cursor(CursorShape shape) {
  if (shape == cursor_shape_) return;
  cursor_shape_ = shape;
  SDL_Cursor*& c = cursors_[int(shape)];
  if (c == nullptr) c = SDL_CreateSystemCursor(system_cursor(shape));
  if (c != nullptr) SDL_SetCursor(c);
}

void Window::show() { SDL_ShowWindow(window_); }

void Window::wake() {
  SDL_Event e{};
  e.type = wake_event_type();
  SDL_PushEvent(&e);
}

void Window::flush_key(Sink& sink) {
  if (!pending_key_) return;
  KeyPressed k = std::move(*pending_key_);
  pending_key_.reset();
  sink.event(k);
}

void Window::pump(Sink& sink, bool wait, int timeout_ms) {
  SDL_Event e;
  bool have = wait ? SDL_WaitEventTimeout(&e, timeout_ms) != 0 : SDL_PollEvent(&e) != 0;
  while (have) {
    bool moved = false;
    switch (e.type) {
      case SDL_QUIT:
        flush_key(sink);
        sink.close_requested();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          flush_key(sink);
          sink.close_requested();
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          if (mode() == WindowMode::Windowed) windowed_size_ = logical_size();
          sink.resized();
          moved = true;
        } else if (e.window.event == SDL_WINDOWEVENT_MOVED) {
          moved = true;
        } else if (e.window.event == SDL_WINDOWEVENT_ENTER) {
          sink.event(CursorEntered{});
        } else if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
          sink.event(CursorLeft{});
        }
        break;
      case SDL_MOUSEMOTION:
        sink.event(CursorMoved{{float(e.motion.x), float(e.motion.y)}});
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (pointer_stale_) deliver_pointer(sink);
        sink.event(ButtonPressed{button_of(e.button.button)});
        break;
      case SDL_MOUSEBUTTONUP:
        if (pointer_stale_) deliver_pointer(sink);
        sink.event(ButtonReleased{button_of(e.button.button)});
        break;
      case SDL_MOUSEWHEEL: {
        if (pointer_stale_) deliver_pointer(sink);
        float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        sink.event(
            WheelScrolled{ScrollUnit::Lines, {sign * e.wheel.preciseX, sign * e.wheel.preciseY}});
        break;
      }
      case SDL_KEYDOWN: {
        flush_key(sink);
        KeyPressed k{key_of(e.key.keysym), "", modifiers_of(e.key.keysym.mod), e.key.repeat != 0};
        if (k.key.named || k.key.character.empty()) {
          if (k.key.is(NamedKey::Space)) k.text = " ";
          sink.event(k);
        } else {
          pending_key_ = std::move(k);
        }
        break;
      }
      case SDL_TEXTINPUT:
        if (pending_key_) {
          pending_key_->key = Key::of(std::string(e.text.text));
          pending_key_->text = e.text.text;
          flush_key(sink);
        }
        break;
      case SDL_KEYUP:
        flush_key(sink);
        sink.event(KeyReleased{key_of(e.key.keysym), modifiers_of(e.key.keysym.mod)});
        break;
      default:
        break;
    }
    if (moved) {
      pointer_stale_ = true;
      // A press that follows acts where the pointer is in the window as it now stands: it waits
      // for the next batch (a key waiting for its text is not held back).
      if (!pending_key_) break;
    }
    have = SDL_PollEvent(&e) != 0;
  }
  flush_key(sink);
  // A window manager draws its frame only once the window is windowed (none around a fullscreen
  // window), and tells its size after that: the window is placed again inside the frame it has.
  if (mode() == WindowMode::Windowed && frame_of(window_) != placed_frame_) place_windowed();
}

std::optional<Point> Window::pointer_place() const {
  // SDL knows the pointer's place only from the motion and crossing events it has seen, and
  // neither comes when the window moves under a pointer that stands still: on X11 the server is
  // asked. Elsewhere SDL's place is all there is.
  if (const auto* x = std::get_if<gpu::XlibWindow>(&native_)) {
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x_in = 0, y_in = 0;
    unsigned int buttons = 0;
    if (XQueryPointer(static_cast<Display*>(x->display), ::Window(x->window), &root, &child,
                      &root_x, &root_y, &x_in, &y_in, &buttons) == False)
      return std::nullopt;  // on another screen
    return Point{float(x_in), float(y_in)};
  }
  int x_in = 0, y_in = 0;
  SDL_GetMouseState(&x_in, &y_in);
  return Point{float(x_in), float(y_in)};
}

void Window::follow_pointer(Sink& sink) {
  if (!pointer_stale_) return;
  // Events that the server made before the window moved, but that have not been handled yet,
  // carry places in the window as it stood then (the crossing that ends the grab of a button,
  // from which SDL makes a motion): they are delivered first, and the place is read once none is
  // left, or after a few rounds of events that keep coming.
  bool waiting = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
  if (const auto* x = std::get_if<gpu::XlibWindow>(&native_); x != nullptr && !waiting) {
    Display* display = static_cast<Display*>(x->display);
    XSync(display, False);
    waiting = XPending(display) > 0;
  }
  if (waiting && ++pointer_waits_ < 8) return;
  pointer_stale_ = false;
  pointer_waits_ = 0;
  deliver_pointer(sink);
}

void Window::deliver_pointer(Sink& sink) {
  // Over the window by SDL's crossing events, which know which window is on top; a pointer that
  // the window left behind has had its CursorLeft.
  if (SDL_GetMouseFocus() != window_) return;
  const std::optional<Point> place = pointer_place();
  const Size size = logical_size();
  if (!place || place->x < 0 || place->y < 0 || place->x >= size.width || place->y >= size.height)
    return;
  sink.event(CursorMoved{*place});
}

WindowSurface::WindowSurface(std::shared_ptr<const gpu::Context> gpu, bool vsync)
    : gpu_(std::move(gpu)) {
  WGPUSurfaceCapabilities caps{};
  wgpuSurfaceGetCapabilities(gpu_->surface(), gpu_->adapter(), &caps);
  for (size_t i = 0; i < caps.formatCount; ++i) {
    WGPUTextureFormat f = caps.formats[i];
    if (f == WGPUTextureFormat::RGBA8UnormSrgb || f == WGPUTextureFormat::BGRA8UnormSrgb) {
      format_ = f;
      break;
    }
  }
  if (format_ == WGPUTextureFormat::Undefined && caps.formatCount > 0) format_ = caps.formats[0];
  present_mode_ = WGPUPresentMode::Fifo;
  if (!vsync) {
    for (size_t i = 0; i < caps.presentModeCount; ++i) {
      if (caps.presentModes[i] == WGPUPresentMode::Immediate ||
          caps.presentModes[i] == WGPUPresentMode::Mailbox)
        present_mode_ = caps.presentModes[i];
    }
  }
  alpha_mode_ = caps.alphaModeCount > 0 ? caps.alphaModes[0] : WGPUCompositeAlphaMode::Auto;
  for (size_t i = 0; i < caps.alphaModeCount; ++i)
    if (caps.alphaModes[i] == WGPUCompositeAlphaMode::Opaque) alpha_mode_ = caps.alphaModes[i];
  wgpuSurfaceCapabilitiesFreeMembers(caps);
}

void WindowSurface::configure(uint32_t width, uint32_t height) {
  width_ = width;
  height_ = height;
  if (width == 0 || height == 0) return;
  WGPUSurfaceConfiguration config{.device = gpu_->device(),
                                  .format = format_,
                                  .usage = WGPUTextureUsage::RenderAttachment,
                                  .width = width,
                                  .height = height,
                                  .alphaMode = alpha_mode_,
                                  .presentMode = present_mode_};
  wgpuSurfaceConfigure(gpu_->surface(), &config);
}

std::optional<WindowSurface::Frame> WindowSurface::acquire() {
  if (width_ == 0 || height_ == 0) return std::nullopt;
  WGPUSurfaceTexture st{};
  wgpuSurfaceGetCurrentTexture(gpu_->surface(), &st);
  gpu::Texture texture(st.texture);
  if (st.status != WGPUSurfaceGetCurrentTextureStatus::SuccessOptimal &&
      st.status != WGPUSurfaceGetCurrentTextureStatus::SuccessSuboptimal) {
    configure(width_, height_);
    return std::nullopt;
  }
  gpu::TextureView view(wgpuTextureCreateView(texture.get(), nullptr));
  return Frame{std::move(texture), std::move(view)};
}

void WindowSurface::present() {
  wgpuSurfacePresent(gpu_->surface());
  // Dawn frees what the finished frames released (pipelines replaced by new shaders, with the
  // driver's compiled code; buffers and textures resized) only when it processes its events.
  gpu_->process_events();
}

Result<Ok, std::string> open_url(std::string_view url) {
  std::string u(url);
  if (SDL_OpenURL(u.c_str()) != 0) return Err(std::string(SDL_GetError()));
  return Ok{};
}

}  // namespace glint::ui
