/*
 * Reads the X server that $DISPLAY names through one Xlib connection owned by the object: a
 * whole-screen grab turned into RGBA, window places and frames found by walking the window tree,
 * and a check for a window manager. The connection is kept as a void pointer, which display()
 * casts back.
 */
#include "x_screen.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glint::demo::testing {
namespace {

Display* display(void* d) { return static_cast<Display*>(d); }

// The 8 bits of a channel under its mask.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  // Without this check, a zero mask would leave the shift loop below with no set bit to stop at.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long value = (pixel & mask) >> shift;
  const unsigned long top = mask >> shift;
  // Scales the channel's range to 0–255. For the mask 0xF800, the shift is 11 and top is 31, so a
  // value of 16 becomes 16 × 255 / 31 = 131. An 8-bit mask keeps its values.
  return std::uint8_t(value * 255 / top);
}

}  // namespace

XScreen::XScreen() : display_(XOpenDisplay(nullptr)) {}
XScreen::~XScreen() {
  if (display_) XCloseDisplay(display(display_));
}

int XScreen::width() const {
  return DisplayWidth(display(display_), DefaultScreen(display(display_)));
}
int XScreen::height() const {
  return DisplayHeight(display(display_), DefaultScreen(display(display_)));
}

gpu::Image XScreen::grab() const {
  Display* d = display(display_);
  XImage* shot = XGetImage(d, DefaultRootWindow(d), 0, 0, unsigned(width()), unsigned(height()),
                           AllPlanes, ZPixmap);
  gpu::Image image{unsigned(width()), unsigned(height()), {}};
  image.rgba.resize(std::size_t(image.width) * image.height * 4);
  for (unsigned y = 0; y < image.height; ++y) {
    for (unsigned x = 0; x < image.width; ++x) {
      // Decoding through the image's own masks turns any pixel layout into R, G, B bytes; alpha is
      // set opaque.
      const unsigned long p = XGetPixel(shot, int(x), int(y));
      std::uint8_t* out = &image.rgba[(std::size_t(y) * image.width + x) * 4];
      out[0] = channel(p, shot->red_mask);
      out[1] = channel(p, shot->green_mask);
      out[2] = channel(p, shot->blue_mask);
      out[3] = 255;
    }
  }
  XDestroyImage(shot);
  return image;
}

XScreen::Place XScreen::place_of(std::uint64_t window) const {
  Display* d = display(display_);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(d, Window(window), &attributes) == 0) return {};
  int x = 0, y = 0;
  Window child = 0;
  // The attributes' x and y are relative to the parent, which a frame changes; translating the
  // window's origin to the root gives its place on the screen.
  XTranslateCoordinates(d, Window(window), DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

XScreen::Place XScreen::frame_of(std::uint64_t window) const {
  Display* d = display(display_);
  Window w = Window(window);
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count) == 0) return {};
    if (children != nullptr) XFree(children);
    // Stops at the ancestor whose parent is the root: the frame of a reparented window, otherwise
    // the window itself.
    if (parent == root || parent == 0) break;
    w = parent;
  }
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(d, w, &attributes) == 0) return {};
  const int border = attributes.border_width;
  // The border lies outside width and height on each side, so 1280 wide with a border of 1 gives
  // 1282.
  return {attributes.x, attributes.y, attributes.width + 2 * border,
          attributes.height + 2 * border};
}

bool XScreen::managed() const {
  Display* d = display(display_);
  // Passing True asks only for an existing atom; None means no window manager has announced
  // itself.
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                         &count, &after, &value) != Success)
    return false;
  if (value != nullptr) XFree(value);
  return type == XA_WINDOW && count == 1;
}

std::uint64_t XScreen::window_named(const std::string& name) const {
  Display* d = display(display_);
  // Depth-first search with an explicit stack; the first window whose name matches is returned.
  std::vector<Window> pending{DefaultRootWindow(d)};
  while (!pending.empty()) {
    const Window w = pending.back();
    pending.pop_back();
    char* got = nullptr;
    if (XFetchName(d, w, &got) != 0 && got != nullptr) {
      const bool same = name == got;
      XFree(got);
      if (same) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count) == 0) continue;
    pending.insert(pending.end(), children, children + count);
    if (children != nullptr) XFree(children);
  }
  return 0;
}

}  // namespace glint::demo::testing
