/*
 * Turns text, numbers and RGB pixels into output, and reads a PNG back into pixels. The two
 * writers share one pattern: clear errno, open, write, close, and return an empty string or the
 * reason, which a caller can hand to Written to print and turn into a bool. ReadPng gives no
 * reason for a failure.
 */
#include "output.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string ProgramName(const char* argv0) {
  const std::string path = argv0 != nullptr ? argv0 : "";
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is kept.
  return path.substr(path.rfind('/') + 1);
}

bool Written(const std::string& tool, const std::string& path, const std::string& error) {
  if (!error.empty()) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", tool.c_str(), path.c_str(), error.c_str());
  }
  return error.empty();
}

namespace {
// Why the last system call failed, or a plain word when it did not say.
std::string Reason() { return errno != 0 ? std::strerror(errno) : "write failed"; }
}  // namespace

std::string WriteText(const std::string& path, const std::string& text) {
  // Reason reads errno later, so a value left by an earlier call must not pass for this failure.
  errno = 0;
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return Reason();
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Closes even after a short write, and flushes buffered bytes, so a full disk may show only
  // here.
  const bool closed = std::fclose(file) == 0;
  return written && closed ? "" : Reason();
}

std::string Number(double value) {
  if (value == 0) return "0";  // -0 too
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string WritePng(const std::string& path, int width, int height,
                     const std::vector<uint8_t>& rgb) {
  // Checked before fopen, which would empty an existing file. Widening before multiplying keeps
  // the product out of int.
  if (width <= 0 || height <= 0 ||
      rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
    return "no picture to write";
  }
  errno = 0;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return Reason();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return "out of memory";
  }
  // libpng reports a failure by jumping back here; setjmp may stand only as
  // a whole condition like this one.
  if (setjmp(png_jmpbuf(png)) != 0) {
    // Taken before the cleanup, whose calls may change errno.
    const std::string reason = Reason();
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return reason;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Rows are packed without padding: at width 4, row 2 starts at byte 24.
    png_write_row(png, rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 ? "" : Reason();
}

harness::Image ReadPng(const std::string& path) {
  harness::Image image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return image;
  // Must precede PNG_IMAGE_SIZE, which depends on the format: 4 by 2 pixels need 24 bytes.
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) == 0) return image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb = std::move(rgb);
  return image;
}
