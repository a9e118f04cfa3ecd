// Explains one view from what the real viewer did: records its first frame
// with apitrace and prints the projection and modelview matrices as loaded,
// the GL (and GLU) calls that built them, and for every vertex of the scene
// its eye, clip, normalised-device and window coordinates, visible or
// clipped, and by which planes.
//
// Usage: explain VIEW [--json] [--window WINDOW.png]   (installed as viewer-explain)
// --window also saves the window as recorded.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "command_line.h"
#include "recorded_frame.h"

namespace {

std::string Row(const glm::dmat4& m, int row) {
  std::string text;
  for (int column = 0; column < 4; ++column) {
    char cell[24];
    std::snprintf(cell, sizeof cell, "%12s", Number(m[column][row]).c_str());
    text += cell;
  }
  return text;
}

// Every digit a double holds, so that a reader gets back the very value;
// JSON has no infinity or NaN, so those become null.
std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The first n components of v, each written by format, between brackets.
template <typename V>
std::string Joined(const V& v, int n, std::string (*format)(double), const char* brackets) {
  std::string text(1, brackets[0]);
  for (int i = 0; i < n; ++i) text += (i == 0 ? "" : ", ") + format(v[i]);
  return text + brackets[1];
}

// For people, rounded: (x, y, z). For machines, every digit: [x, y, z].
template <typename V>
std::string Tuple(const V& v, int n) {
  return Joined(v, n, Number, "()");
}
template <typename V>
std::string JsonArray(const V& v, int n) {
  return Joined(v, n, JsonNumber, "[]");
}

// The length of the well-formed UTF-8 sequence at text[i], or 0.
size_t Utf8Length(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  unsigned min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  unsigned code = lead & (0x7FU >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i + k) & 0x3FU);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// A JSON string: quotes, backslashes and control characters escaped, and a
// byte that is not part of well-formed UTF-8 replaced by U+FFFD.
std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      quoted += escape;
      ++i;
    } else if (c < 0x80) {
      quoted += static_cast<char>(c);
      ++i;
    } else if (const size_t length = Utf8Length(text, i); length > 0) {
      quoted += text.substr(i, length);
      i += length;
    } else {
      quoted += "\\ufffd";
      ++i;
    }
  }
  return quoted + "\"";
}

std::string Verdict(const VertexPath& path) {
  if (path.outside.empty()) return "visible";
  std::string text = "clipped: beyond ";
  for (size_t i = 0; i < path.outside.size(); ++i) text += (i == 0 ? "" : ", ") + path.outside[i];
  return text + (path.outside.size() == 1 ? " plane" : " planes");
}

// One sentence on what the vertices say about the picture.
std::string Summary(const RecordedFrame& frame) {
  if (!frame.draws) return "This view draws nothing: after start-up it makes no GL call at all.";
  size_t visible = 0, beyond_far = 0;
  for (const RecordedVertex& v : frame.vertices) {
    const VertexPath path = Follow(frame, v.world);
    visible += path.outside.empty();
    beyond_far += std::find(path.outside.begin(), path.outside.end(), "far") != path.outside.end();
  }
  const size_t n = frame.vertices.size();
  if (beyond_far == n) {
    return "Every one of the " + std::to_string(n) +
           " vertices lies beyond the far plane: the whole scene is clipped away and the window "
           "shows only the cleared white background.";
  }
  if (visible == n) return "All " + std::to_string(n) + " vertices are inside the view volume.";
  return std::to_string(visible) + " of " + std::to_string(n) +
         " vertices are inside the view volume; primitives that cross a clip plane are cut there, "
         "so parts of them still show.";
}

void PrintText(const RecordedFrame& frame) {
  std::printf("%s\n\n", Caption(frame).c_str());
  if (!frame.draws) {
    std::printf("%s\n", Summary(frame).c_str());
    return;
  }
  const RecordedMatrix* matrices[2] = {&frame.projection, &frame.modelview};
  const char* names[2] = {"Projection", "Modelview"};
  for (int k = 0; k < 2; ++k) {
    std::printf("%s matrix, as loaded (row by row):\n", names[k]);
    for (int row = 0; row < 4; ++row) std::printf("  %s\n", Row(matrices[k]->matrix, row).c_str());
    std::printf("made by these GL calls%s:\n",
                matrices[k]->glu.empty() ? "" : (" (from " + matrices[k]->glu + ")").c_str());
    for (const std::string& call : matrices[k]->calls) std::printf("  %s\n", call.c_str());
    std::printf("\n");
  }
  std::printf("Viewport: x %d, y %d, %d x %d pixels\n\n", frame.viewport[0], frame.viewport[1],
              frame.viewport[2], frame.viewport[3]);
  std::printf(
      "Vertices (window: pixels from the bottom left, depth 0 near ... 1 far; depth buffer: what a "
      "%d-bit buffer holds, depth x %ld rounded):\n",
      kDepthBits, (1L << kDepthBits) - 1);
  int index = 0;
  for (const RecordedVertex& v : frame.vertices) {
    const VertexPath p = Follow(frame, v.world);
    std::printf("%2d %-8s world %s\n", ++index, v.primitive.c_str(), Tuple(v.world, 3).c_str());
    std::printf("   eye %s  clip %s\n", Tuple(p.eye, 4).c_str(), Tuple(p.clip, 4).c_str());
    const std::string stored =
        p.outside.empty() ? "  depth buffer " + std::to_string(StoredDepth(p.window.z)) : "";
    std::printf("   ndc %s  window %s  %s%s\n", Tuple(p.ndc, 3).c_str(), Tuple(p.window, 3).c_str(),
                Verdict(p).c_str(), stored.c_str());
  }
  std::printf(
      "\nClipped (what GL rasterizes of each primitive that a clip plane cuts, after "
      "clipping\nagainst -w <= x, y, z <= w, in the order left, right, bottom, top, "
      "near, far):\n");
  const std::vector<ClippedPrimitive> clipped = ClipPrimitives(frame);
  if (clipped.empty()) std::printf("  nothing: every primitive lies wholly inside\n");
  for (const ClippedPrimitive& c : clipped) {
    std::string numbers;
    for (const int n : c.vertices) numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
    if (!c.dropped_by.empty()) {
      std::printf("  %s %s: dropped, nothing of it is inside the %s plane\n", c.primitive.c_str(),
                  numbers.c_str(), c.dropped_by.c_str());
      continue;
    }
    std::printf("  %s %s: cut to %zu vertices\n", c.primitive.c_str(), numbers.c_str(),
                c.result.size());
    for (const ClippedVertex& v : c.result) {
      const std::string what =
          v.vertex > 0 ? "vertex " + std::to_string(v.vertex) : "new, " + v.made_by + " plane";
      std::printf("    %-17s clip %s  ndc %s  window %s\n", what.c_str(), Tuple(v.clip, 4).c_str(),
                  Tuple(v.ndc, 3).c_str(), Tuple(v.window, 3).c_str());
    }
  }
  std::printf("\n%s\n", Summary(frame).c_str());
}

// What clipping leaves of each primitive a plane cuts, every digit kept.
std::string JsonClipped(const RecordedFrame& frame) {
  std::string list;
  for (const ClippedPrimitive& c : ClipPrimitives(frame)) {
    std::string numbers, result;
    for (const int n : c.vertices) numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
    for (const ClippedVertex& v : c.result) {
      result += std::string(result.empty() ? "" : ", ") +
                "{\"vertex\": " + (v.vertex > 0 ? std::to_string(v.vertex) : "null") +
                ", \"made_by\": " + (v.made_by.empty() ? "null" : JsonString(v.made_by)) +
                ", \"clip\": " + JsonArray(v.clip, 4) + ", \"ndc\": " + JsonArray(v.ndc, 3) +
                ", \"window\": " + JsonArray(v.window, 3) + "}";
    }
    list += std::string(list.empty() ? "" : ",") +
            "\n    {\"primitive\": " + JsonString(c.primitive) + ", \"vertices\": [" + numbers +
            "], \"dropped_by\": " + (c.dropped_by.empty() ? "null" : JsonString(c.dropped_by)) +
            ", \"result\": [" + result + "]}";
  }
  return "[" + list + (list.empty() ? "]" : "\n  ]");
}

// The values of the call a matrix came from, each on its own: fovy, aspect,
// near, far or left ... far, and for the camera its eye, direction and up.
std::string JsonValues(const RecordedMatrix& m, const RecordedCamera* camera) {
  if (camera != nullptr) {
    if (m.glu.empty()) return "null";
    return "{\"eye\": " + JsonArray(camera->eye, 3) +
           ", \"direction\": " + JsonArray(camera->direction, 3) +
           ", \"up\": " + JsonArray(camera->up, 3) + "}";
  }
  if (m.values.empty()) return "null";
  std::string text;
  for (const auto& [name, value] : m.values)
    text += (text.empty() ? "" : ", ") + JsonString(name) + ": " + JsonNumber(value);
  return "{" + text + "}";
}

std::string JsonMatrix(const RecordedMatrix& m, const RecordedCamera* camera) {
  std::string rows;
  for (int row = 0; row < 4; ++row) {
    const glm::dvec4 r(m.matrix[0][row], m.matrix[1][row], m.matrix[2][row], m.matrix[3][row]);
    rows += (row == 0 ? "" : ", ") + JsonArray(r, 4);
  }
  std::string calls;
  for (size_t i = 0; i < m.calls.size(); ++i)
    calls += (i == 0 ? "" : ", ") + JsonString(m.calls[i]);
  return "{\"rows\": [" + rows + "], \"gl_calls\": [" + calls +
         "], \"glu\": " + (m.glu.empty() ? "null" : JsonString(m.glu)) +
         ", \"values\": " + JsonValues(m, camera) + "}";
}

void PrintJson(const RecordedFrame& frame) {
  std::printf("{\n  \"view\": %s,\n  \"draws\": %s,\n  \"caption\": %s,\n",
              JsonString(frame.view).c_str(), frame.draws ? "true" : "false",
              JsonString(Caption(frame)).c_str());
  if (frame.draws) {
    // The kind of projection, as the recording shows it: gluPerspective's
    // matrix, or glOrtho's or glFrustum's call.
    std::printf("  \"perspective\": %s,\n  \"projection_call\": %s,\n",
                frame.perspective ? "true" : "false",
                frame.projection_call.empty() ? "null" : JsonString(frame.projection_call).c_str());
    std::printf("  \"projection\": %s,\n  \"modelview\": %s,\n",
                JsonMatrix(frame.projection, nullptr).c_str(),
                JsonMatrix(frame.modelview, &frame.camera).c_str());
    std::printf("  \"viewport\": [%d, %d, %d, %d],\n  \"vertices\": [\n", frame.viewport[0],
                frame.viewport[1], frame.viewport[2], frame.viewport[3]);
    for (size_t i = 0; i < frame.vertices.size(); ++i) {
      const RecordedVertex& v = frame.vertices[i];
      const VertexPath p = Follow(frame, v.world);
      std::string outside;
      for (size_t k = 0; k < p.outside.size(); ++k)
        outside += (k == 0 ? "" : ", ") + JsonString(p.outside[k]);
      // A vertex in the plane of a perspective eye has clip w = 0: it has
      // no normalised-device or window position, and the record says why.
      const bool placed =
          std::isfinite(p.ndc.x) && std::isfinite(p.ndc.y) && std::isfinite(p.ndc.z);
      const std::string ndc = placed ? JsonArray(p.ndc, 3) : "null";
      const std::string window = placed ? JsonArray(p.window, 3) : "null";
      const std::string why =
          placed ? ""
                 : ", \"null_because\": \"clip w is 0: the vertex lies in the plane of the eye, "
                   "so it has no normalised-device or window coordinates\"";
      std::printf(
          "    {\"primitive\": %s, \"color\": %s, \"world\": %s, \"eye\": %s, \"clip\": %s, "
          "\"ndc\": %s, \"window\": %s%s, \"visible\": %s, \"clipped_by\": [%s], "
          "\"depth_buffer\": %s}%s\n",
          JsonString(v.primitive).c_str(), JsonArray(v.color, 3).c_str(),
          JsonArray(v.world, 3).c_str(), JsonArray(p.eye, 4).c_str(), JsonArray(p.clip, 4).c_str(),
          ndc.c_str(), window.c_str(), why.c_str(), p.outside.empty() ? "true" : "false",
          outside.c_str(),
          p.outside.empty() ? std::to_string(StoredDepth(p.window.z)).c_str() : "null",
          i + 1 < frame.vertices.size() ? "," : "");
    }
    std::printf("  ],\n  \"clipped\": %s,\n", JsonClipped(frame).c_str());
  }
  std::printf("  \"summary\": %s\n}\n", JsonString(Summary(frame)).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine command{
      ProgramName(argv[0]),
      "VIEW [--json] [--window WINDOW.png]",
      "Runs the viewer with VIEW under apitrace on a private X server and explains its first "
      "frame: both matrices, the calls that made them, and every vertex from the world to the "
      "window.",
      {{"--json", "print the same facts as one JSON object, every digit kept"},
       {"--window WINDOW.png", "also save the viewer's window as recorded"}}};
  if (const int status = HelpOrVersion(command, argc, argv); status >= 0) return status;
  const std::string& name = command.name;
  bool json = false;
  std::string window_path;
  const char* view = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      json = true;
    } else if (arg == "--window") {
      if (i + 1 == argc) return WrongUsage(command, "--window needs a file name");
      window_path = argv[++i];
    } else if (arg.rfind("--", 0) == 0) {
      return WrongUsage(command, "unknown option '" + arg + "'");
    } else if (view == nullptr) {
      view = argv[i];  // anything else, "-geometry" too, is for the viewer
    } else {
      return WrongUsage(command, "extra argument '" + arg + "'");
    }
  }
  if (view == nullptr) return WrongUsage(command, "missing VIEW");
  harness::CleanUpOnSignals();
  try {
    const RecordedFrame frame = RecordFirstFrame(view);
    if (!window_path.empty() && !Written(name, window_path,
                                         WritePng(window_path, frame.picture.width,
                                                  frame.picture.height, frame.picture.rgb))) {
      return 1;
    }
    if (json) {
      PrintJson(frame);
    } else {
      PrintText(frame);
    }
  } catch (const harness::Failure& failure) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), failure.what());
    return 1;
  }
  return 0;
}
