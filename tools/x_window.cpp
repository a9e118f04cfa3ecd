// What the harness asks of X in-process, through Xlib, on a connection of its
// own: a shown window by its name, a window's pixels, and a window manager's
// close request. Kept in a
// file of its own so that Xlib's macros (None, Status, Bool, True, ...) reach
// no other source that includes the harness.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "harness.h"

namespace harness {

namespace {

// A window that has gone (the viewer quit) is an X error, not a reason for
// Xlib to end this process.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

int Shift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1UL) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

Image Screenshot(const std::string& window) {
  Image image;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return image;
  XErrorHandler previous = XSetErrorHandler(IgnoreError);
  const Window id = std::stoul(window);
  XWindowAttributes attributes{};
  XImage* pixels = nullptr;
  if (XGetWindowAttributes(display, id, &attributes) != 0 && attributes.map_state == IsViewable) {
    pixels = XGetImage(display, id, 0, 0, static_cast<unsigned>(attributes.width),
                       static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  if (pixels != nullptr) {
    image.width = pixels->width;
    image.height = pixels->height;
    image.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    const unsigned long masks[3] = {pixels->red_mask, pixels->green_mask, pixels->blue_mask};
    const int shifts[3] = {Shift(masks[0]), Shift(masks[1]), Shift(masks[2])};
    const int bytes = pixels->bits_per_pixel / 8;
    uint8_t* out = image.rgb.data();
    for (int y = 0; y < image.height; ++y) {
      const auto* row = reinterpret_cast<const uint8_t*>(pixels->data) +
                        static_cast<size_t>(y) * static_cast<size_t>(pixels->bytes_per_line);
      for (int x = 0; x < image.width; ++x) {
        // TrueColor pixels of 24 or 32 bits, read straight from the image's
        // memory in its byte order; anything else through Xlib.
        unsigned long value = 0;
        if (bytes == 3 || bytes == 4) {
          const uint8_t* p = row + static_cast<size_t>(x) * static_cast<size_t>(bytes);
          for (int i = 0; i < bytes; ++i) {
            const int at = pixels->byte_order == LSBFirst ? i : bytes - 1 - i;
            value |= static_cast<unsigned long>(p[at]) << (8 * i);
          }
        } else {
          value = XGetPixel(pixels, x, y);
        }
        for (int c = 0; c < 3; ++c) *out++ = static_cast<uint8_t>((value & masks[c]) >> shifts[c]);
      }
    }
    XDestroyImage(pixels);
  }
  XCloseDisplay(display);
  return image;
}

namespace {

// The first window below parent, depth first, that is shown and has the name.
Window Named(Display* display, Window parent, const std::string& name) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes{};
    char* title = nullptr;
    if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
        attributes.map_state == IsViewable && XFetchName(display, children[i], &title) != 0) {
      if (name == title) found = children[i];
      XFree(title);
    }
    if (found == 0) found = Named(display, children[i], name);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

std::string ShownWindow(const std::string& name) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return "";
  XErrorHandler previous = XSetErrorHandler(IgnoreError);
  const Window found = Named(display, DefaultRootWindow(display), name);
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return found == 0 ? "" : std::to_string(found);
}

void SendCloseRequest(const std::string& window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::stoul(window);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XCloseDisplay(display);
}

}  // namespace harness
