#include "recorded_frame.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <optional>
#include <sstream>

namespace {

glm::dmat4 ColumnMajor(const std::vector<double>& m) {
  glm::dmat4 matrix(1.0);
  if (m.size() == 16) matrix = glm::make_mat4(m.data());
  return matrix;
}

std::string Vector(const glm::dvec3& v) {
  return "(" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + ")";
}

// gluPerspective's values, read back from its matrix.
std::vector<std::pair<std::string, double>> PerspectiveValues(const glm::dmat4& m) {
  const double f = m[1][1];
  const double a = m[2][2], b = m[3][2];
  return {{"fovy", 2 * std::atan(1 / f) * 180 / M_PI},
          {"aspect", f / m[0][0]},
          {"near", b / (a - 1)},
          {"far", b / (a + 1)}};
}

// The camera of a modelview made of a rotation R and a translation t
// (gluLookAt's): the eye is -R^T t, and R's rows are the screen's right, its
// up and the reverse of the direction of view.
RecordedCamera CameraOf(const glm::dmat4& modelview) {
  const glm::dmat3 rotation(modelview);
  RecordedCamera camera;
  camera.eye = -glm::transpose(rotation) * glm::dvec3(modelview[3]);
  camera.direction = glm::dvec3(-rotation[0][2], -rotation[1][2], -rotation[2][2]);
  camera.up = glm::dvec3(rotation[0][1], rotation[1][1], rotation[2][1]);
  return camera;
}

// A call as apitrace writes it, with each -0 written as 0, as every number
// for people is: "glMultMatrixf(m = {1, 0, -0, ...})" reads "..., 0, 0, ...".
std::string WithoutNegativeZero(const std::string& text) {
  const auto part_of_number = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_';
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool starts = i == 0 || !part_of_number(text[i - 1]);
    if (text[i] == '-' && starts && i + 1 < text.size() && text[i + 1] == '0') {
      size_t end = i + 2;
      bool zero = true;
      if (end < text.size() && text[end] == '.') {
        for (++end; end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])); ++end)
          zero = zero && text[end] == '0';
      }
      if (zero && (end == text.size() || !part_of_number(text[end]))) {
        out += text.substr(i + 1, end - i - 1);
        i = end - 1;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string ValuesText(const std::vector<std::pair<std::string, double>>& values) {
  std::string text;
  for (const auto& [name, value] : values)
    text += (text.empty() ? "" : ", ") + name + " " + Number(value);
  return text;
}

}  // namespace

namespace {

// The viewport in force at the first frame: the last one GLUT set before it.
void ReadViewport(const std::vector<harness::GlCall>& calls, int viewport[4]) {
  for (size_t i = 0; i < calls.size() && !harness::StartsFrame(calls, i); ++i) {
    if (calls[i].name != "glViewport") continue;
    const std::vector<double> v = harness::SplitArgs(calls[i].args).numbers;
    for (size_t k = 0; k < 4 && k < v.size(); ++k) viewport[k] = static_cast<int>(v[k]);
  }
}

// Where the frame's matrix calls stand: the matrix they work on, and what
// gluLookAt left (it reaches GL as a glMultMatrixf on the modelview, then a
// glTranslated by -eye).
struct MatrixReading {
  RecordedMatrix* current;
  bool rotated = false, looked_at = false;
  glm::dvec3 look_translation{0.0};
};

// A call that builds a matrix, applied to the matrix it works on; false for
// any other call.
bool ReadMatrixCall(const harness::GlCall& call, const std::vector<double>& n, RecordedFrame& frame,
                    MatrixReading& reading) {
  RecordedMatrix*& current = reading.current;
  if (call.name == "glMatrixMode") {
    current =
        call.args.find("GL_PROJECTION") != std::string::npos ? &frame.projection : &frame.modelview;
  } else if (call.name == "glLoadIdentity") {
    current->matrix = glm::dmat4(1.0);
  } else if ((call.name == "glOrtho" || call.name == "glFrustum") && n.size() == 6) {
    const bool frustum = call.name == "glFrustum";
    current->matrix *= frustum ? glm::frustum(n[0], n[1], n[2], n[3], n[4], n[5])
                               : glm::ortho(n[0], n[1], n[2], n[3], n[4], n[5]);
    current->values = {{"left", n[0]}, {"right", n[1]}, {"bottom", n[2]},
                       {"top", n[3]},  {"near", n[4]},  {"far", n[5]}};
    if (current == &frame.projection) {
      frame.perspective = frustum;
      frame.projection_call = call.name;
    }
  } else if (call.name == "glMultMatrixd" || call.name == "glMultMatrixf") {
    const glm::dmat4 m = ColumnMajor(n);
    current->matrix *= m;
    if (current == &frame.projection) {
      frame.perspective = true;
      frame.projection_call = "gluPerspective";
      current->values = PerspectiveValues(m);
      current->glu = "gluPerspective(" + ValuesText(current->values) + ")";
    } else {
      reading.rotated = true;
    }
  } else if (call.name == "glTranslated" && n.size() == 3) {
    const glm::dvec3 t(n[0], n[1], n[2]);
    current->matrix = glm::translate(current->matrix, t);
    if (current == &frame.modelview && reading.rotated) {
      reading.looked_at = true;
      reading.look_translation = t;
    }
  } else {
    return false;
  }
  current->calls.push_back(WithoutNegativeZero(call.Text()));
  return true;
}

// A call that draws: the primitive and colour that the vertices after it
// take, or a vertex.
void ReadDrawingCall(const harness::GlCall& call, const std::vector<double>& n,
                     std::string& primitive, glm::dvec3& color,
                     std::vector<RecordedVertex>& vertices) {
  if (call.name == "glBegin") {
    primitive = call.args.find("GL_LINES") != std::string::npos ? "line" : "triangle";
  } else if (call.name == "glColor3f" && n.size() == 3) {
    color = glm::dvec3(n[0], n[1], n[2]);
  } else if ((call.name == "glVertex3f" || call.name == "glVertex3fv") && n.size() == 3) {
    vertices.push_back({primitive, color, glm::dvec3(n[0], n[1], n[2])});
  }
}

}  // namespace

RecordedFrame ReadFirstFrame(const std::vector<harness::GlCall>& calls) {
  RecordedFrame frame;
  ReadViewport(calls, frame.viewport);
  const std::vector<std::vector<harness::GlCall>> frames = harness::Frames(calls);
  if (frames.empty()) return frame;
  frame.draws = true;
  MatrixReading reading{&frame.modelview};
  std::string primitive;
  glm::dvec3 color(1);
  for (const harness::GlCall& call : frames.front()) {
    const std::vector<double> n = harness::SplitArgs(call.args).numbers;
    if (!ReadMatrixCall(call, n, frame, reading)) {
      ReadDrawingCall(call, n, primitive, color, frame.vertices);
    }
  }
  frame.camera = CameraOf(frame.modelview.matrix);
  if (reading.looked_at) {
    // The eye exactly as given (the rotation reached GL rounded to floats).
    frame.camera.eye = -reading.look_translation;
    const RecordedCamera& c = frame.camera;
    frame.modelview.glu = "gluLookAt(eye " + Vector(c.eye) + ", looking along " +
                          Vector(c.direction) + ", screen up " + Vector(c.up) + ")";
  }
  return frame;
}

namespace {

// The viewer's own words on stderr: its first line that is not apitrace's.
std::string ViewerMessage(const std::string& err) {
  std::istringstream lines(err);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.rfind("apitrace:", 0) != 0) return line;
  }
  return "";
}

std::string Ended(const harness::RunResult& result) {
  const std::string message = ViewerMessage(result.err);
  std::string text = result.status > 128
                         ? "the viewer was killed by signal " + std::to_string(result.status - 128)
                         : "the viewer exited with status " + std::to_string(result.status);
  return message.empty() ? text : text + ": " + message;
}

RecordedFrame Record(const std::string& view, double wait_for_frame) {
  harness::RequireProgram("apitrace", "apitrace");
  harness::RequireProgram("xdotool", "xdotool");
  harness::XServer server;
  const std::string trace = harness::TempPath("frame.trace");
  harness::ViewerRun run({view}, trace);
  if (run.Window().empty()) {
    if (!run.Running()) throw harness::Failure(Ended(run.Wait(5)));
    throw harness::Failure("the viewer showed no window within 15 s");
  }
  harness::Image picture = run.WaitForFrame(wait_for_frame);
  const harness::RunResult quit = run.Quit();
  if (quit.status == -1) throw harness::Failure("the viewer did not quit on q within 15 s");
  if (quit.status != 0) throw harness::Failure(Ended(quit));
  std::error_code error;
  if (!std::filesystem::exists(trace, error)) {
    throw harness::Failure("apitrace wrote no trace of the viewer");
  }
  const std::vector<harness::GlCall> calls = harness::ReadTrace(trace);
  if (calls.empty()) throw harness::Failure("the trace of the viewer holds no GL call");
  RecordedFrame frame = ReadFirstFrame(calls);
  frame.view = view;
  frame.picture = std::move(picture);
  return frame;
}

}  // namespace

// An empty view never draws, so the first try waits only briefly for a
// frame; when the trace shows that the view did draw but the picture was
// taken too early (a slow machine), it records again and waits longer.
RecordedFrame RecordFirstFrame(const std::string& view) {
  RecordedFrame frame = Record(view, 0.5);
  if (frame.draws && !harness::ShowsAFrame(frame.picture)) frame = Record(view, 15);
  if (frame.draws && !harness::ShowsAFrame(frame.picture)) {
    throw harness::Failure("the viewer drew a frame, but it did not reach the window within 15 s");
  }
  return frame;
}

namespace {

// The viewport's mapping of normalised-device coordinates to the window:
// pixels from the bottom left, depth from 0 to 1.
glm::dvec3 WindowOf(const RecordedFrame& frame, const glm::dvec3& ndc) {
  const int* vp = frame.viewport;
  return {vp[0] + (ndc.x + 1) / 2 * vp[2], vp[1] + (ndc.y + 1) / 2 * vp[3], (ndc.z + 1) / 2};
}

}  // namespace

VertexPath Follow(const RecordedFrame& frame, const glm::dvec3& world) {
  VertexPath path;
  path.eye = frame.modelview.matrix * glm::dvec4(world, 1);
  path.clip = frame.projection.matrix * path.eye;
  const glm::dvec4& c = path.clip;
  path.ndc = glm::dvec3(c) / c.w;
  path.window = WindowOf(frame, path.ndc);
  if (c.x < -c.w) path.outside.push_back("left");
  if (c.x > c.w) path.outside.push_back("right");
  if (c.y < -c.w) path.outside.push_back("bottom");
  if (c.y > c.w) path.outside.push_back("top");
  if (c.z < -c.w) path.outside.push_back("near");
  if (c.z > c.w) path.outside.push_back("far");
  path.inside = path.outside.empty();
  path.behind = c.w < 0;
  return path;
}

long StoredDepth(double window_depth) {
  const double steps = static_cast<double>((1L << kDepthBits) - 1);
  return std::lround(std::clamp(window_depth, 0.0, 1.0) * steps);
}

namespace {

// The planes as a signed distance: a clip position is inside where it is >= 0.
struct ClipPlane {
  const char* name;
  int axis;     // 0 x, 1 y, 2 z
  double sign;  // inside: w + sign * coordinate >= 0
};
constexpr ClipPlane kClipPlanes[] = {{"left", 0, 1}, {"right", 0, -1}, {"bottom", 1, 1},
                                     {"top", 1, -1}, {"near", 2, 1},   {"far", 2, -1}};

double Distance(const ClipPlane& plane, const glm::dvec4& c) {
  return c.w + plane.sign * c[plane.axis];
}

ClippedVertex Placed(const RecordedFrame& frame, ClippedVertex v) {
  v.ndc = glm::dvec3(v.clip) / v.clip.w;
  v.window = WindowOf(frame, v.ndc);
  return v;
}

// Sutherland and Hodgman's clip of a polygon (closed) or a segment (open)
// against one plane; a point where an edge crosses it is a new vertex.
std::vector<ClippedVertex> ClipAgainst(const std::vector<ClippedVertex>& in, const ClipPlane& plane,
                                       bool closed) {
  std::vector<ClippedVertex> out;
  const size_t n = in.size();
  const size_t edges = closed ? n : n - 1;
  if (!closed && Distance(plane, in[0].clip) >= 0) out.push_back(in[0]);
  for (size_t i = 0; i < edges; ++i) {
    const ClippedVertex& s = closed ? in[(i + n - 1) % n] : in[i];
    const ClippedVertex& e = closed ? in[i] : in[i + 1];
    const double ds = Distance(plane, s.clip), de = Distance(plane, e.clip);
    // A vertex on the plane stays as it is: only an edge from one side to
    // the other makes a new vertex.
    if ((ds > 0 && de < 0) || (ds < 0 && de > 0)) {
      ClippedVertex cut;
      cut.made_by = plane.name;
      cut.clip = s.clip + (e.clip - s.clip) * (ds / (ds - de));
      out.push_back(cut);
    }
    if (de >= 0) out.push_back(e);
  }
  return out;
}

}  // namespace

namespace {

// A primitive's name by its colour: "x axis", "red triangle".
std::string PrimitiveName(const RecordedVertex& v) {
  const char* colour = v.color == glm::dvec3(1, 0, 0)   ? "red"
                       : v.color == glm::dvec3(0, 1, 0) ? "green"
                       : v.color == glm::dvec3(0, 0, 1) ? "blue"
                                                        : "coloured";
  if (v.primitive != "line") return std::string(colour) + " triangle";
  const std::string axis = colour[0] == 'r'   ? "x"
                           : colour[0] == 'g' ? "y"
                           : colour[0] == 'b' ? "z"
                                              : colour;
  return axis + " axis";
}

}  // namespace

std::vector<ClippedPrimitive> ClipEveryPrimitive(const RecordedFrame& frame) {
  std::vector<ClippedPrimitive> every;
  const std::vector<RecordedVertex>& v = frame.vertices;
  for (size_t first = 0; first < v.size();) {
    const size_t count = v[first].primitive == "line" ? 2 : 3;
    if (first + count > v.size()) break;
    ClippedPrimitive p;
    p.primitive = v[first].primitive;
    p.name = PrimitiveName(v[first]);
    std::vector<ClippedVertex> polygon;
    bool inside = true;
    for (size_t k = first; k < first + count; ++k) {
      ClippedVertex c;
      c.vertex = static_cast<int>(k + 1);
      c.clip = Follow(frame, v[k].world).clip;
      for (const ClipPlane& plane : kClipPlanes) inside = inside && Distance(plane, c.clip) >= 0;
      p.vertices.push_back(c.vertex);
      polygon.push_back(c);
    }
    first += count;
    p.whole = inside;
    for (const ClipPlane& plane : kClipPlanes) {
      if (inside) break;
      polygon = ClipAgainst(polygon, plane, count == 3);
      if (polygon.size() < count) {  // nothing of it left
        polygon.clear();
        p.dropped_by = plane.name;
        break;
      }
    }
    for (const ClippedVertex& c : polygon) p.result.push_back(Placed(frame, c));
    every.push_back(p);
  }
  return every;
}

std::vector<ClippedPrimitive> ClipPrimitives(const RecordedFrame& frame) {
  std::vector<ClippedPrimitive> clipped;
  for (const ClippedPrimitive& p : ClipEveryPrimitive(frame)) {
    if (!p.whole) clipped.push_back(p);
  }
  return clipped;
}

namespace {

glm::dvec2 Centroid(const std::vector<ClippedVertex>& points) {
  glm::dvec2 sum(0.0);
  for (const ClippedVertex& p : points) sum += glm::dvec2(p.window);
  return sum / static_cast<double>(points.size());
}

// The window depth a kept primitive has at (x, y), or nothing where it
// does not cover that point: a triangle inside its kept polygon (window
// depth is affine in window x and y there), a line where GL's one-pixel
// line of its kept segment lies (depth along it): one pixel a column (a
// row, when steeper than 45 degrees) between its ends, within half a pixel
// across it, and none for a segment shorter than half a pixel (an axis
// seen end on). The atlas's model/visibility.js models lines the same way.
std::optional<double> DepthAt(const ClippedPrimitive& primitive, double x, double y) {
  const std::vector<ClippedVertex>& p = primitive.result;
  if (primitive.primitive == "line") {
    if (p.size() < 2) return std::nullopt;
    const glm::dvec3 a = p[0].window, b = p[1].window;
    if (glm::length(glm::dvec2(b - a)) < 0.5) return std::nullopt;
    const int major = std::fabs(b.x - a.x) >= std::fabs(b.y - a.y) ? 0 : 1, minor = 1 - major;
    const glm::dvec2 point(x, y);
    const double t = (point[major] - a[major]) / (b[major] - a[major]);
    if (!(t >= 0 && t <= 1)) return std::nullopt;
    if (std::fabs(a[minor] + t * (b[minor] - a[minor]) - point[minor]) > 0.5) return std::nullopt;
    return a.z + t * (b.z - a.z);
  }
  if (p.size() < 3) return std::nullopt;
  // The polygon's normal by Newell's method, robust for any convex polygon.
  glm::dvec3 normal(0.0), centre(0.0);
  for (size_t i = 0; i < p.size(); ++i) {
    const glm::dvec3 s = p[i].window, e = p[(i + 1) % p.size()].window;
    normal +=
        glm::dvec3((s.y - e.y) * (s.z + e.z), (s.z - e.z) * (s.x + e.x), (s.x - e.x) * (s.y + e.y));
    centre += s;
  }
  centre /= static_cast<double>(p.size());
  if (std::fabs(normal.z) < 1e-9) return std::nullopt;  // edge on: it covers no pixel centre
  for (size_t i = 0; i < p.size(); ++i) {
    const glm::dvec3 s = p[i].window, e = p[(i + 1) % p.size()].window;
    const double side = (e.x - s.x) * (y - s.y) - (e.y - s.y) * (x - s.x);
    if (side * normal.z < 0) return std::nullopt;
  }
  return centre.z - (normal.x * (x - centre.x) + normal.y * (y - centre.y)) / normal.z;
}

// Of the candidates, the one whose fragment a depth buffer keeps at (x, y)
// when drawn in order: the viewer's test is GL_LEQUAL, so a later primitive
// at the same stored depth replaces an earlier one. -1 when none covers it.
int KeptAt(const std::vector<ClippedPrimitive>& primitives, const std::vector<int>& candidates,
           double x, double y) {
  long held = StoredDepth(1);
  int kept = -1;
  for (const int k : candidates) {
    const std::optional<double> depth = DepthAt(primitives[static_cast<size_t>(k)], x, y);
    if (!depth || *depth < 0 || *depth > 1) continue;
    if (StoredDepth(*depth) <= held) {
      held = StoredDepth(*depth);
      kept = k;
    }
  }
  return kept;
}

harness::Rgb ColourOf(const glm::dvec3& color) {
  const auto byte = [](double c) {
    return static_cast<int>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
  };
  return {byte(color.r), byte(color.g), byte(color.b)};
}

bool Same(const harness::Rgb& a, const harness::Rgb& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Which primitive the window shows at a pixel (y from the bottom), -1 for
// the background. The pixel's colour says it when one primitive has that
// colour; where several share it (the x axis and the red triangle are both
// red), the one of them a depth buffer keeps at the pixel's centre; a pixel
// of no primitive's colour is decided by that model over all of them.
int ShownAt(const RecordedFrame& frame, const std::vector<ClippedPrimitive>& primitives, int x,
            int y, int own) {
  const harness::Image& picture = frame.picture;
  const double cx = x + 0.5, cy = y + 0.5;
  std::vector<int> all(primitives.size());
  for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
    return KeptAt(primitives, all, cx, cy);
  const harness::Rgb pixel = picture.At(x, picture.height - 1 - y);
  if (Same(pixel, {255, 255, 255})) return -1;  // the cleared background
  std::vector<int> candidates;
  for (const int k : all) {
    const ClippedPrimitive& p = primitives[static_cast<size_t>(k)];
    const glm::dvec3 color = frame.vertices[static_cast<size_t>(p.vertices[0] - 1)].color;
    if (!p.result.empty() && Same(ColourOf(color), pixel)) candidates.push_back(k);
  }
  if (candidates.empty()) return KeptAt(primitives, all, cx, cy);
  if (candidates.size() == 1) return candidates[0];
  const int kept = KeptAt(primitives, candidates, cx, cy);
  if (kept >= 0) return kept;
  // None of them covers the centre in the model (a pixel at an edge): the
  // vertex's own primitive when it has the colour, else the first drawn.
  return std::find(candidates.begin(), candidates.end(), own) != candidates.end() ? own
                                                                                  : candidates[0];
}

}  // namespace

std::vector<VertexVisibility> VisibilityOf(const RecordedFrame& frame) {
  const std::vector<ClippedPrimitive> primitives = ClipEveryPrimitive(frame);
  std::vector<VertexVisibility> visibility(frame.vertices.size());
  const int* vp = frame.viewport;
  for (size_t k = 0; k < primitives.size(); ++k) {
    const ClippedPrimitive& p = primitives[k];
    for (const int number : p.vertices) {
      const VertexPath path = Follow(frame, frame.vertices[static_cast<size_t>(number - 1)].world);
      if (!path.inside) continue;
      // A primitive of which clipping keeps only this vertex (a point) is
      // dropped: its vertex's own pixel stands for it.
      const glm::dvec2 at(path.window);
      const glm::dvec2 to = p.result.empty() ? glm::dvec2(0.0) : Centroid(p.result) - at;
      const double length = glm::length(to);
      const glm::dvec2 moved = at + to * (length > 1.5 ? 1.5 / length : 1.0);
      VertexVisibility& v = visibility[static_cast<size_t>(number - 1)];
      v.pixel[0] = std::clamp(static_cast<int>(std::floor(moved.x)), vp[0], vp[0] + vp[2] - 1);
      v.pixel[1] = std::clamp(static_cast<int>(std::floor(moved.y)), vp[1], vp[1] + vp[3] - 1);
      const int own = static_cast<int>(k);
      const int shown = ShownAt(frame, primitives, v.pixel[0], v.pixel[1], own);
      if (shown >= 0 && shown != own) v.hidden_by = primitives[static_cast<size_t>(shown)].name;
    }
  }
  return visibility;
}

std::string Caption(const RecordedFrame& frame) {
  const std::string name = frame.view == "0" ? "default view" : "view " + frame.view;
  if (!frame.draws) return name + ": draws nothing";
  std::string projection = frame.projection_call + "(";
  for (const auto& [value_name, value] : frame.projection.values) {
    projection += (projection.back() == '(' ? "" : ", ") + Number(value);
  }
  projection = frame.projection.values.empty() ? "no projection call" : projection + ")";
  const RecordedCamera& c = frame.camera;
  return name + ": " + projection + ", eye " + Vector(c.eye) + " looking along " +
         Vector(c.direction);
}
