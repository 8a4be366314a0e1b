#include "x_screen.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <cstdint>

namespace glint::demo::testing {
namespace {

Display* display(void* d) { return static_cast<Display*>(d); }

// The 8 bits of a channel under its mask.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long value = (pixel & mask) >> shift;
  const unsigned long top = mask >> shift;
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
  XTranslateCoordinates(d, Window(window), DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

}  // namespace glint::demo::testing
