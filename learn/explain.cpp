// Explains one view from what the real viewer did: records its first frame
// with apitrace and prints the projection and modelview matrices as loaded,
// the GL (and GLU) calls that built them, and for every vertex of the scene
// its eye, clip, normalised-device and window coordinates, whether it is
// inside the view volume and drawn there, hidden by a nearer primitive (as
// the recorded window shows), or clipped, and by which planes.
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

// What became of a vertex: inside and drawn, inside and hidden by a nearer
// primitive, or clipped.
std::string Verdict(const VertexPath& path, const VertexVisibility& seen) {
  if (path.inside)
    return seen.hidden_by.empty() ? "inside, drawn" : "inside, hidden by the " + seen.hidden_by;
  if (path.behind) return "clipped: behind the eye (w < 0)";
  // "Outside": the near plane's outside is the eye's side of it, which
  // "beyond" would put the other way.
  std::string text = "clipped: outside ";
  for (size_t i = 0; i < path.outside.size(); ++i) text += (i == 0 ? "" : ", ") + path.outside[i];
  return text + (path.outside.size() == 1 ? " plane" : " planes");
}

// "1 lies wholly outside" or "2 lie wholly outside": count, then the verb
// for one or for more.
std::string Counted(size_t count, const std::string& one, const std::string& more) {
  return std::to_string(count) + " " + (count == 1 ? one : more);
}

// What the vertices and the clipped primitives say about the picture.
std::string Summary(const RecordedFrame& frame) {
  if (!frame.draws) return "This view draws nothing: after start-up it makes no GL call at all.";
  size_t inside = 0, beyond_far = 0;
  for (const RecordedVertex& v : frame.vertices) {
    const VertexPath path = Follow(frame, v.world);
    inside += path.inside;
    beyond_far += std::find(path.outside.begin(), path.outside.end(), "far") != path.outside.end();
  }
  const std::string n = std::to_string(frame.vertices.size());
  if (beyond_far == frame.vertices.size()) {
    return "Every one of the " + n +
           " vertices lies outside the far plane: the whole scene is clipped away and the window "
           "shows only the cleared white background.";
  }
  size_t whole = 0, cut = 0, dropped = 0;
  const std::vector<ClippedPrimitive> primitives = ClipEveryPrimitive(frame);
  for (const ClippedPrimitive& p : primitives) {
    whole += p.whole;
    cut += !p.whole && !p.result.empty();
    dropped += p.result.empty();
  }
  if (dropped == primitives.size()) {
    return "None of the " + n +
           " vertices is inside the view volume, and clipping leaves nothing of any line or "
           "triangle: the window shows only the cleared white background.";
  }
  if (inside == frame.vertices.size()) return "All " + n + " vertices are inside the view volume.";
  std::string text =
      inside == 0   ? "None of the " + n + " vertices is inside the view volume."
      : inside == 1 ? "1 of " + n + " vertices is inside the view volume."
                    : std::to_string(inside) + " of " + n + " vertices are inside the view volume.";
  // Each count names its noun, so that "2 cross" is not read as vertices.
  const std::string of = "of the " + std::to_string(primitives.size()) + " lines and triangles ";
  if (whole > 0)
    text += " " + Counted(whole, of + "lies wholly inside.", of + "lie wholly inside.");
  // Every one of them cut reads "All 6", not "6 of the 6".
  if (cut == primitives.size())
    text +=
        " All " + std::to_string(cut) +
        " lines and triangles cross a clip plane: GL cuts them there and draws the part inside.";
  else if (cut > 0)
    text +=
        " " + Counted(cut, of + "crosses a clip plane: GL cuts it there and draws the part inside.",
                      of + "cross a clip plane: GL cuts them there and draws the part inside.");
  if (dropped > 0)
    text += " " + Counted(dropped, of + "lies wholly outside and is dropped.",
                          of + "lie wholly outside and are dropped.");
  return text;
}

// Whether a vertex has a device and window position: GL never divides one
// behind a perspective eye (w < 0, clipping drops it), and one in the plane
// of the eye (w = 0) gives infinities or NaN.
bool Placed(const VertexPath& p) {
  return !p.behind && std::isfinite(p.ndc.x) && std::isfinite(p.ndc.y) && std::isfinite(p.ndc.z);
}

// Single precision leaves values such as 1.5e-06 where exact arithmetic
// gives 0: a non-zero value at most 1e-5 times the largest magnitude of its
// tuple. The first such value printed, and that largest magnitude, if any.
struct FloatRounding {
  bool found = false;
  double value = 0, size = 0;
};
template <typename V>
void LookForRounding(const V& v, int n, FloatRounding& first) {
  if (first.found) return;
  double size = 0;
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) return;
    size = std::max(size, std::fabs(v[i]));
  }
  for (int i = 0; i < n; ++i) {
    if (v[i] != 0 && std::fabs(v[i]) <= 1e-5 * size) {
      first = {true, v[i], size};
      return;
    }
  }
}

FloatRounding FirstFloatRounding(const RecordedFrame& frame) {
  FloatRounding first;
  for (const RecordedVertex& v : frame.vertices) {
    const VertexPath p = Follow(frame, v.world);
    LookForRounding(p.eye, 4, first);
    LookForRounding(p.clip, 4, first);
    if (Placed(p)) {
      LookForRounding(p.ndc, 3, first);
      LookForRounding(p.window, 3, first);
    }
  }
  for (const ClippedPrimitive& c : ClipPrimitives(frame)) {
    for (const ClippedVertex& v : c.result) {
      LookForRounding(v.clip, 4, first);
      LookForRounding(v.ndc, 3, first);
      LookForRounding(v.window, 3, first);
    }
  }
  return first;
}

// Whether every vertex of a primitive has clip w < 0.
bool WhollyBehind(const RecordedFrame& frame, const ClippedPrimitive& c) {
  return std::all_of(c.vertices.begin(), c.vertices.end(), [&](int n) {
    return Follow(frame, frame.vertices[static_cast<size_t>(n - 1)].world).behind;
  });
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
      "Vertices (window: pixels from the bottom left, depth 0 near ... 1 far; depth: its ideal "
      "rounding to a %d-bit buffer, depth x %ld rounded):\n",
      kDepthBits, (1L << kDepthBits) - 1);
  const std::vector<VertexVisibility> seen = VisibilityOf(frame);
  for (size_t i = 0; i < frame.vertices.size(); ++i) {
    const RecordedVertex& v = frame.vertices[i];
    const VertexPath p = Follow(frame, v.world);
    std::printf("%2zu %-8s world %s\n", i + 1, v.primitive.c_str(), Tuple(v.world, 3).c_str());
    std::printf("   eye %s  clip %s\n", Tuple(p.eye, 4).c_str(), Tuple(p.clip, 4).c_str());
    const bool placed = Placed(p);
    const std::string depth =
        p.inside ? "  depth " + std::to_string(StoredDepth(p.window.z)) + " (ideal rounding)" : "";
    std::printf("   ndc %s  window %s  %s%s\n", placed ? Tuple(p.ndc, 3).c_str() : "none",
                placed ? Tuple(p.window, 3).c_str() : "none", Verdict(p, seen[i]).c_str(),
                depth.c_str());
  }
  if (const FloatRounding rounding = FirstFloatRounding(frame); rounding.found) {
    std::printf(
        "Values such as %s beside values of size %s are float rounding of 0: single precision "
        "keeps about 7 digits.\n",
        Number(rounding.value).c_str(), Number(rounding.size).c_str());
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
      // Wholly behind the eye is what to say first, not the side plane that
      // happened to leave nothing ("the first one tried" only when it was).
      if (WhollyBehind(frame, c)) {
        std::printf(
            "  %s %s: dropped: it lies wholly behind the eye (w < 0), so nothing of it is "
            "inside the %s plane%s\n",
            c.primitive.c_str(), numbers.c_str(), c.dropped_by.c_str(),
            c.dropped_by == "left" ? ", the first one tried" : "");
      } else {
        std::printf("  %s %s: dropped, nothing of it is inside the %s plane\n", c.primitive.c_str(),
                    numbers.c_str(), c.dropped_by.c_str());
      }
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
    const std::vector<VertexVisibility> seen = VisibilityOf(frame);
    for (size_t i = 0; i < frame.vertices.size(); ++i) {
      const RecordedVertex& v = frame.vertices[i];
      const VertexPath p = Follow(frame, v.world);
      std::string outside;
      for (size_t k = 0; k < p.outside.size(); ++k)
        outside += (k == 0 ? "" : ", ") + JsonString(p.outside[k]);
      // A vertex behind a perspective eye (clip w < 0) is never divided,
      // and one in the plane of the eye (w = 0) cannot be: neither has a
      // normalised-device or window position, and the record says why.
      const bool placed = Placed(p);
      const std::string ndc = placed ? JsonArray(p.ndc, 3) : "null";
      const std::string window = placed ? JsonArray(p.window, 3) : "null";
      const std::string why =
          placed     ? ""
          : p.behind ? ", \"null_because\": \"clip w is negative: the vertex is behind the eye, "
                       "so clipping drops it and it has no normalised-device or window position\""
                     : ", \"null_because\": \"clip w is 0: the vertex lies in the plane of the "
                       "eye, so it has no normalised-device or window coordinates\"";
      const std::string hidden_by =
          p.inside && !seen[i].hidden_by.empty() ? JsonString(seen[i].hidden_by) : "null";
      std::printf(
          "    {\"primitive\": %s, \"color\": %s, \"world\": %s, \"eye\": %s, \"clip\": %s, "
          "\"ndc\": %s, \"window\": %s%s, \"inside\": %s, \"behind\": %s, \"clipped_by\": [%s], "
          "\"hidden_by\": %s, \"visible\": %s, \"depth_buffer\": %s}%s\n",
          JsonString(v.primitive).c_str(), JsonArray(v.color, 3).c_str(),
          JsonArray(v.world, 3).c_str(), JsonArray(p.eye, 4).c_str(), JsonArray(p.clip, 4).c_str(),
          ndc.c_str(), window.c_str(), why.c_str(), p.inside ? "true" : "false",
          p.behind ? "true" : "false", outside.c_str(), hidden_by.c_str(),
          p.inside && hidden_by == "null" ? "true" : "false",
          p.inside ? std::to_string(StoredDepth(p.window.z)).c_str() : "null",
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
  return OutputStatus(name, 0);
}
