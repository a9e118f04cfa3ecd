// The learners' tools on the real binary: every fact that explain and the
// gallery print against independent math, the gallery's pictures, the world
// view's box, and the Debian package installed into a scratch root.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/gtc/matrix_access.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <tuple>

#include "expected_views.h"
#include "harness.h"
#include "recorded_frame.h"
#include "window_cover.h"

namespace {

const ExpectedView& View(int number) {
  for (const ExpectedView& view : ExpectedViews()) {
    if (view.number == number) return view;
  }
  throw std::out_of_range("no such view");
}

std::vector<std::string> PlanesOutside(const glm::dvec4& c) {
  std::vector<std::string> planes;
  if (c.x < -c.w) planes.emplace_back("left");
  if (c.x > c.w) planes.emplace_back("right");
  if (c.y < -c.w) planes.emplace_back("bottom");
  if (c.y > c.w) planes.emplace_back("top");
  if (c.z < -c.w) planes.emplace_back("near");
  if (c.z > c.w) planes.emplace_back("far");
  return planes;
}

harness::RunResult RunExplain(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {EXPLAIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return harness::Run(argv, 60);
}

// explain --json of a view with the window it recorded, once a view for
// every test that reads them.
struct ExplainedView {
  harness::RunResult json;
  harness::Image window;
};
const ExplainedView& Explained(int view) {
  static std::map<int, ExplainedView> cache;
  if (const auto found = cache.find(view); found != cache.end()) return found->second;
  const std::string window_path = harness::TempPath("explained-window.png");
  ExplainedView explained;
  explained.json = RunExplain({std::to_string(view), "--json", "--window", window_path});
  if (explained.json.status == 0) explained.window = ReadPng(window_path);
  std::filesystem::remove(window_path);
  return cache[view] = explained;
}

const std::string& Gallery();

// ---- Every printed fact against independent math ------------------------------

// What a tool printed about one view, read back from its JSON or its text.
struct PrintedVertex {
  std::string primitive;
  std::optional<glm::dvec3> color;  // the text shows none
  glm::dvec3 world{0.0}, ndc{0.0}, window{0.0};
  glm::dvec4 eye{0.0}, clip{0.0};
  std::vector<std::string> clipped_by;
  long stored_depth = -1;  // what the depth buffer holds, for a vertex inside
};
struct Printed {
  std::string form;
  double digits = 0;  // significant digits of its numbers
  std::string caption, summary;
  std::optional<bool> perspective;  // the text says it only in its calls
  glm::dmat4 projection{0.0}, modelview{0.0};
  std::map<std::string, double> lens;  // fovy, aspect, near, far; or left ... far
  glm::dvec3 eye{0.0}, direction{0.0}, up{0.0};
  std::vector<int> viewport;
  std::vector<PrintedVertex> vertices;
};

std::vector<double> NumbersIn(const std::string& text) {
  static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
  std::vector<double> numbers;
  for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
    numbers.push_back(std::stod(it->str()));
  return numbers;
}

template <typename V>
V Vec(const std::vector<double>& n) {
  V v(0.0);
  for (int i = 0; i < V::length() && static_cast<size_t>(i) < n.size(); ++i)
    v[i] = n[static_cast<size_t>(i)];
  if (n.size() != static_cast<size_t>(V::length()))
    ADD_FAILURE() << n.size() << " numbers where " << V::length() << " were printed";
  return v;
}

template <typename V>
V Vec(const nlohmann::json& array) {
  return Vec<V>(array.get<std::vector<double>>());
}

Printed FromJson(const std::string& out) {
  const nlohmann::json j = nlohmann::json::parse(out);
  Printed p;
  p.form = "--json";
  p.digits = 17;
  p.caption = j.at("caption");
  p.summary = j.at("summary");
  if (j.contains("perspective")) p.perspective = j.at("perspective").get<bool>();
  for (int r = 0; r < 4; ++r) {
    p.projection =
        glm::row(p.projection, r, Vec<glm::dvec4>(j.at("projection").at("rows").at(size_t(r))));
    p.modelview =
        glm::row(p.modelview, r, Vec<glm::dvec4>(j.at("modelview").at("rows").at(size_t(r))));
  }
  for (const auto& [name, value] : j.at("projection").at("values").items()) p.lens[name] = value;
  const nlohmann::json& camera = j.at("modelview").at("values");
  p.eye = Vec<glm::dvec3>(camera.at("eye"));
  p.direction = Vec<glm::dvec3>(camera.at("direction"));
  p.up = Vec<glm::dvec3>(camera.at("up"));
  p.viewport = j.at("viewport").get<std::vector<int>>();
  for (const nlohmann::json& v : j.at("vertices")) {
    PrintedVertex vertex;
    vertex.primitive = v.at("primitive");
    vertex.color = Vec<glm::dvec3>(v.at("color"));
    vertex.world = Vec<glm::dvec3>(v.at("world"));
    vertex.eye = Vec<glm::dvec4>(v.at("eye"));
    vertex.clip = Vec<glm::dvec4>(v.at("clip"));
    vertex.ndc = Vec<glm::dvec3>(v.at("ndc"));
    vertex.window = Vec<glm::dvec3>(v.at("window"));
    vertex.clipped_by = v.at("clipped_by").get<std::vector<std::string>>();
    EXPECT_EQ(v.at("visible").get<bool>(), vertex.clipped_by.empty());
    if (!v.at("depth_buffer").is_null()) vertex.stored_depth = v.at("depth_buffer").get<long>();
    p.vertices.push_back(vertex);
  }
  return p;
}

// The text, line by line: caption, both matrices with their calls, the
// viewport, three lines a vertex, the summary.
Printed FromText(const std::string& out) {
  Printed p;
  p.form = "text";
  p.digits = 6;
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  if (lines.size() < 2) {
    ADD_FAILURE() << "too little text: " << out;
    return p;
  }
  p.caption = lines.front();
  p.summary = lines.back();
  const std::regex tuple(R"(\(([^()]*)\))");
  const std::regex vertex_head(R"(^ ?\d+ (line|triangle) +world (\([^()]*\))$)");
  const std::regex vertex_eye(R"(^   eye (\([^()]*\))  clip (\([^()]*\))$)");
  const std::regex vertex_ndc(
      R"(^   ndc (\([^()]*\))  window (\([^()]*\))  (visible|clipped: beyond (.*?) planes?)(  depth buffer (\d+))?$)");
  glm::dmat4* matrix = nullptr;
  int row = 0;
  std::smatch m;
  for (const std::string& line : lines) {
    if (line.rfind("Projection matrix", 0) == 0 || line.rfind("Modelview matrix", 0) == 0) {
      matrix = line[0] == 'P' ? &p.projection : &p.modelview;
      row = 0;
    } else if (matrix != nullptr && row < 4) {
      const glm::dvec4 values = Vec<glm::dvec4>(NumbersIn(line));
      for (int c = 0; c < 4; ++c) (*matrix)[c][row] = values[c];
      ++row;
    } else if (std::regex_search(line, m, std::regex(R"(from gluPerspective\((.*)\)\):$)"))) {
      const std::string values = m[1];
      const std::regex pair(R"(([a-z]+) ([-+0-9.e]+))");
      for (std::sregex_iterator it(values.begin(), values.end(), pair), end; it != end; ++it)
        p.lens[(*it)[1]] = std::stod((*it)[2]);
    } else if (line.rfind("  glOrtho(", 0) == 0) {
      const std::vector<double> box = NumbersIn(line);
      const char* names[] = {"left", "right", "bottom", "top", "near", "far"};
      for (size_t i = 0; i < 6 && i < box.size(); ++i) p.lens[names[i]] = box[i];
    } else if (std::regex_search(
                   line, m,
                   std::regex(R"(from gluLookAt\(eye (\(.*\)), )"
                              R"(looking along (\(.*\)), screen up (\(.*\))\)\):$)"))) {
      p.eye = Vec<glm::dvec3>(NumbersIn(m[1]));
      p.direction = Vec<glm::dvec3>(NumbersIn(m[2]));
      p.up = Vec<glm::dvec3>(NumbersIn(m[3]));
    } else if (line.rfind("Viewport: ", 0) == 0) {
      for (double n : NumbersIn(line)) p.viewport.push_back(static_cast<int>(n));
    } else if (std::regex_match(line, m, vertex_head)) {
      PrintedVertex vertex;
      vertex.primitive = m[1];
      vertex.world = Vec<glm::dvec3>(NumbersIn(m[2]));
      p.vertices.push_back(vertex);
    } else if (std::regex_match(line, m, vertex_eye) && !p.vertices.empty()) {
      p.vertices.back().eye = Vec<glm::dvec4>(NumbersIn(m[1]));
      p.vertices.back().clip = Vec<glm::dvec4>(NumbersIn(m[2]));
    } else if (std::regex_match(line, m, vertex_ndc) && !p.vertices.empty()) {
      p.vertices.back().ndc = Vec<glm::dvec3>(NumbersIn(m[1]));
      p.vertices.back().window = Vec<glm::dvec3>(NumbersIn(m[2]));
      if (m[5].matched) p.vertices.back().stored_depth = std::stol(m[6]);
      const std::string planes = m[4];
      const std::regex name("[a-z]+");
      for (std::sregex_iterator it(planes.begin(), planes.end(), name), end; it != end; ++it)
        p.vertices.back().clipped_by.push_back(it->str());
    }
  }
  return p;
}

// Near enough for a number printed with `digits` significant digits: half a
// unit of its last digit, plus what single-precision calls leave (1e-6),
// relative to the value or to `scale`, the size of what it is part of.
void ExpectPrinted(double got, double want, double digits, double scale, const std::string& what) {
  const double rel = (digits >= 17 ? 0 : 0.5 * std::pow(10.0, 1 - digits)) + 1e-6;
  EXPECT_NEAR(got, want, rel * std::max(std::fabs(want), scale)) << what;
}

template <typename V>
void ExpectPrinted(const V& got, const V& want, double digits, double scale,
                   const std::string& what) {
  for (int i = 0; i < V::length(); ++i)
    ExpectPrinted(got[i], want[i], digits, scale, what + "[" + std::to_string(i) + "]");
}

double Largest(const glm::dvec4& v) {
  return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z), std::fabs(v.w)});
}

// The scene's vertices as drawn: each axis from the origin to its end, then
// each triangle's three corners, with their primitive and colour.
struct SceneVertex {
  std::string primitive;
  glm::dvec3 color, world;
};
std::vector<SceneVertex> SceneVertices() {
  std::vector<SceneVertex> vertices;
  for (const ExpectedAxis& axis : ExpectedAxes()) {
    vertices.push_back({"line", axis.color, {0, 0, 0}});
    vertices.push_back({"line", axis.color, axis.end});
  }
  for (const ExpectedTriangle& t : ExpectedTriangles()) {
    for (const glm::dvec3& corner : {t.a, t.b, t.c})
      vertices.push_back({"triangle", t.color, corner});
  }
  return vertices;
}

// The camera a view documents: the eye, the unit direction to the centre,
// and the screen's up (the given up made square to that direction).
glm::dvec3 Direction(const ExpectedView& view) { return glm::normalize(view.center - view.eye); }
glm::dvec3 ScreenUp(const ExpectedView& view) {
  const glm::dvec3 forward = Direction(view);
  return glm::cross(glm::normalize(glm::cross(forward, view.up)), forward);
}

std::map<std::string, double> LensOf(const ExpectedView& view) {
  if (view.perspective) {
    return {
        {"fovy", view.fovy}, {"aspect", 800.0 / 600.0}, {"near", view.z_near}, {"far", view.z_far}};
  }
  const double* o = view.ortho;
  return {{"left", o[0]}, {"right", o[1]}, {"bottom", o[2]},
          {"top", o[3]},  {"near", o[4]},  {"far", o[5]}};
}

// "view N: gluPerspective(fovy, aspect, near, far), eye (x, y, z) looking
// along (dx, dy, dz)" or "...: glOrtho(left, ..., far), ...", as explain
// and the gallery print it: 6 significant digits.
void ExpectCaption(const std::string& caption, const ExpectedView& view) {
  SCOPED_TRACE(caption);
  const std::regex form(
      R"(^(.*): (gluPerspective|glOrtho)\(([^()]*)\), eye (\([^()]*\)) looking along (\([^()]*\))$)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(caption, m, form));
  EXPECT_EQ(m[1], view.number == 0 ? "default view" : "view " + std::to_string(view.number));
  EXPECT_EQ(m[2], view.perspective ? "gluPerspective" : "glOrtho");
  const std::vector<double> values = NumbersIn(m[3]);
  const std::map<std::string, double> lens = LensOf(view);
  const std::vector<std::string> order =
      view.perspective ? std::vector<std::string>{"fovy", "aspect", "near", "far"}
                       : std::vector<std::string>{"left", "right", "bottom", "top", "near", "far"};
  ASSERT_EQ(values.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i)
    ExpectPrinted(values[i], lens.at(order[i]), 6, 0, order[i]);
  ExpectPrinted(Vec<glm::dvec3>(NumbersIn(m[4])), view.eye, 6, glm::length(view.eye), "eye");
  ExpectPrinted(Vec<glm::dvec3>(NumbersIn(m[5])), Direction(view), 6, 1, "direction");
}

void ExpectFacts(const Printed& p, const ExpectedView& view) {
  SCOPED_TRACE(p.form);
  const glm::dmat4 projection = ProjectionOf(view), camera = CameraAsLoaded(view);
  // Both matrices, entry by entry, against the size of their largest entry.
  for (const auto& [got, want, name] : {std::tuple(p.projection, projection, "projection"),
                                        std::tuple(p.modelview, camera, "modelview")}) {
    double scale = 0;
    for (int c = 0; c < 4; ++c) scale = std::max(scale, Largest(want[c]));
    for (int c = 0; c < 4; ++c)
      ExpectPrinted(glm::dvec4(glm::row(got, c)), glm::dvec4(glm::row(want, c)), p.digits, scale,
                    std::string(name) + " row " + std::to_string(c));
  }
  // The GLU calls recovered from them.
  const std::map<std::string, double> lens = LensOf(view);
  EXPECT_EQ(p.lens.size(), lens.size());
  for (const auto& [name, value] : lens) {
    EXPECT_EQ(p.lens.count(name), 1U) << name;
    if (p.lens.count(name) == 1) ExpectPrinted(p.lens.at(name), value, p.digits, 0, name);
  }
  ExpectPrinted(p.eye, view.eye, p.digits, glm::length(view.eye), "eye");
  ExpectPrinted(p.direction, Direction(view), p.digits, 1, "direction");
  ExpectPrinted(p.up, ScreenUp(view), p.digits, 1, "screen up");
  EXPECT_EQ(p.viewport, (std::vector<int>{0, 0, 800, 600}));
  ExpectCaption(p.caption, view);
  if (p.perspective) {
    EXPECT_EQ(*p.perspective, view.perspective);
  }

  // Every vertex through every stage, and the sentence that sums them up.
  const std::vector<SceneVertex> scene = SceneVertices();
  ASSERT_EQ(p.vertices.size(), scene.size());
  size_t inside = 0, beyond_far = 0;
  for (size_t i = 0; i < scene.size(); ++i) {
    const SceneVertex& want = scene[i];
    const PrintedVertex& got = p.vertices[i];
    SCOPED_TRACE("vertex " + std::to_string(i + 1));
    EXPECT_EQ(got.primitive, want.primitive);
    if (got.color) ExpectPrinted(*got.color, want.color, p.digits, 1, "colour");
    ExpectPrinted(got.world, want.world, p.digits, 1, "world");
    const glm::dvec4 eye = camera * glm::dvec4(want.world, 1);
    const glm::dvec4 clip = projection * eye;
    const glm::dvec3 ndc = glm::dvec3(clip) / clip.w;
    const glm::dvec3 window((ndc.x + 1) / 2 * 800, (ndc.y + 1) / 2 * 600, (ndc.z + 1) / 2);
    ExpectPrinted(got.eye, eye, p.digits, Largest(eye), "eye");
    ExpectPrinted(got.clip, clip, p.digits, Largest(clip), "clip");
    ExpectPrinted(got.ndc, ndc, p.digits, 1, "ndc");
    // Window coordinates against the window's size: near its edge, a tiny
    // difference in ndc is a large part of a small pixel value.
    ExpectPrinted(got.window.x, window.x, p.digits, 800, "window x");
    ExpectPrinted(got.window.y, window.y, p.digits, 600, "window y");
    ExpectPrinted(got.window.z, window.z, p.digits, 1, "window depth");
    const std::vector<std::string> planes = PlanesOutside(clip);
    EXPECT_EQ(got.clipped_by, planes);
    // A vertex inside: the depth buffer's 24-bit integer for its window
    // depth (one step of rounding between GLM's matrices and the recorded).
    if (planes.empty()) {
      EXPECT_NEAR(static_cast<double>(got.stored_depth), std::round(window.z * 16777215.0), 1)
          << "depth buffer";
    } else {
      EXPECT_EQ(got.stored_depth, -1) << "a vertex outside has no stored depth";
    }
    inside += planes.empty();
    beyond_far += std::find(planes.begin(), planes.end(), "far") != planes.end();
  }
  const std::string n = std::to_string(scene.size());
  const std::string opening =
      beyond_far == scene.size() ? "Every one of the " + n + " vertices lies beyond the far plane"
      : inside == scene.size()   ? "All " + n + " vertices are inside the view volume"
                                 : std::to_string(inside) + " of " + n + " vertices are inside";
  EXPECT_EQ(p.summary.rfind(opening, 0), 0U) << p.summary;
}

class ToolFacts : public ::testing::TestWithParam<int> {};

// explain's JSON, its text read back, and the gallery's caption, against
// values computed here with GLM from the documented presets.
TEST_P(ToolFacts, ExplainAndTheGalleryPrintWhatIndependentMathGives) {
  const ExpectedView& view = View(GetParam());
  const std::string number = std::to_string(view.number);
  const harness::RunResult& json = Explained(view.number).json;
  ASSERT_EQ(json.status, 0) << json.err;
  const harness::RunResult text = RunExplain({number});
  ASSERT_EQ(text.status, 0) << text.err;
  ExpectFacts(FromJson(json.out), view);
  ExpectFacts(FromText(text.out), view);

  std::ifstream captions(Gallery() + "/captions.txt");
  std::string line, caption;
  const std::string name = view.number == 0 ? "default view:" : "view " + number + ":";
  while (std::getline(captions, line)) {
    if (line.rfind(name, 0) == 0) caption = line;
  }
  ExpectCaption(caption, view);
}

INSTANTIATE_TEST_SUITE_P(DrawingViews, ToolFacts, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 0),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return ViewName(param.param);
                         });

// ---- What clipping leaves -------------------------------------------------------

// The six planes as clip-space rows: a position c is inside where row . c >= 0.
const glm::dvec4 kPlaneRows[6] = {{1, 0, 0, 1},  {-1, 0, 0, 1}, {0, 1, 0, 1},
                                  {0, -1, 0, 1}, {0, 0, 1, 1},  {0, 0, -1, 1}};
const char* const kPlaneNames[6] = {"left", "right", "bottom", "top", "near", "far"};

// The part of a line or triangle inside the view volume, found apart from
// explain's clipping: every point A + a (B - A) + b (C - A) is linear in
// (a, b), so the part is the set where nine linear conditions hold (the
// triangle's three and one for each plane), and its corners are where two
// of their lines meet with all nine holding. A line is a = t, b = 0.
std::vector<glm::dvec4> InsidePart(const std::vector<glm::dvec4>& clip) {
  const bool line = clip.size() == 2;
  const glm::dvec4 a = clip[0], ab = clip[1] - a, ac = line ? glm::dvec4(0) : clip[2] - a;
  // Conditions as (ka, kb, k0): ka a + kb b + k0 >= 0.
  std::vector<glm::dvec3> conditions = {{1, 0, 0}, {-1, line ? 0 : -1, 1}, {0, 1, 0}};
  if (line) conditions[2] = {0, 0, 0};  // b = 0 is fixed for a line
  for (const glm::dvec4& row : kPlaneRows)
    conditions.push_back({glm::dot(row, ab), glm::dot(row, ac), glm::dot(row, a)});
  const auto holds = [&](double u, double v) {
    for (const glm::dvec3& k : conditions) {
      if (k.x * u + k.y * v + k.z < -1e-9 * (std::fabs(k.x) + std::fabs(k.y) + std::fabs(k.z)))
        return false;
    }
    return true;
  };
  std::vector<glm::dvec4> corners;
  const auto add = [&](double u, double v) {
    const glm::dvec4 p = a + ab * u + ac * v;
    for (const glm::dvec4& q : corners) {
      if (glm::length(p - q) <= 1e-9 * (1 + glm::length(p))) return;
    }
    corners.push_back(p);
  };
  for (size_t i = 0; i < conditions.size(); ++i) {
    if (line) {  // where condition i is 0 along the line
      if (conditions[i].x != 0 && holds(-conditions[i].z / conditions[i].x, 0))
        add(-conditions[i].z / conditions[i].x, 0);
      continue;
    }
    for (size_t j = i + 1; j < conditions.size(); ++j) {
      const glm::dvec3 &p = conditions[i], &q = conditions[j];
      const double det = p.x * q.y - p.y * q.x;
      if (std::fabs(det) < 1e-12) continue;
      const double u = (-p.z * q.y + p.y * q.z) / det, v = (-p.x * q.z + p.z * q.x) / det;
      if (holds(u, v)) add(u, v);
    }
  }
  return corners;
}

class ClippedPrimitives : public ::testing::TestWithParam<int> {};

// explain's clipped primitives: the primitives it lists are exactly those
// that are not wholly inside; what it keeps of each is the part inside the
// volume as found above from the documented matrices (each new vertex on
// the plane it names); and those parts, filled in window coordinates with
// the primitives drawn whole, cover the real window's coloured pixels and
// nothing else, a pixel or two at their edges aside.
TEST_P(ClippedPrimitives, AreWhatLiesInsideTheVolumeAndCoverTheRealWindow) {
  const ExpectedView& view = View(GetParam());
  const ExplainedView& explained = Explained(view.number);
  ASSERT_EQ(explained.json.status, 0) << explained.json.err;
  const nlohmann::json j = nlohmann::json::parse(explained.json.out);
  const harness::Image& window = explained.window;
  const glm::dmat4 to_clip = ProjectionOf(view) * CameraOf(view);
  const nlohmann::json& vertices = j.at("vertices");
  std::map<int, const nlohmann::json*> listed;
  for (const nlohmann::json& c : j.at("clipped")) listed[c.at("vertices").at(0).get<int>()] = &c;

  std::vector<std::vector<glm::dvec2>> triangles;
  std::vector<std::pair<glm::dvec2, glm::dvec2>> lines;
  for (size_t first = 0; first < vertices.size();) {
    const bool line = vertices[first].at("primitive") == "line";
    const size_t count = line ? 2 : 3;
    std::vector<glm::dvec4> clip;
    for (size_t k = first; k < first + count; ++k)
      clip.push_back(to_clip * glm::dvec4(Vec<glm::dvec3>(vertices[k].at("world")), 1));
    const std::vector<glm::dvec4> inside = InsidePart(clip);
    bool whole = true;
    for (const glm::dvec4& c : clip) {
      for (const glm::dvec4& row : kPlaneRows) whole = whole && glm::dot(row, c) >= 0;
    }
    const int number = static_cast<int>(first + 1);
    const std::string what =
        "view " + std::to_string(view.number) + ", primitive from vertex " + std::to_string(number);
    first += count;
    std::vector<glm::dvec2> shown;
    if (whole) {
      EXPECT_EQ(listed.count(number), 0U) << what << " is wholly inside";
      for (size_t k = 0; k < count; ++k)
        shown.push_back(
            Vec<glm::dvec3>(vertices[static_cast<size_t>(number - 1) + k].at("window")));
    } else {
      ASSERT_EQ(listed.count(number), 1U) << what << " is cut, and not listed";
      const nlohmann::json& c = *listed[number];
      if (inside.size() < count) {
        EXPECT_FALSE(c.at("dropped_by").is_null()) << what << " is wholly outside";
        EXPECT_TRUE(c.at("result").empty()) << what;
        continue;
      }
      ASSERT_TRUE(c.at("dropped_by").is_null()) << what << " is dropped, yet a part is inside";
      ASSERT_EQ(c.at("result").size(), inside.size()) << what;
      for (const nlohmann::json& v : c.at("result")) {
        const glm::dvec4 got = Vec<glm::dvec4>(v.at("clip"));
        double nearest = 1e300;
        for (const glm::dvec4& want : inside) nearest = std::min(nearest, glm::length(got - want));
        EXPECT_LE(nearest, 1e-5 * (1 + glm::length(got))) << what << ": " << v.dump();
        if (v.at("vertex").is_null()) {
          const std::string plane = v.at("made_by");
          const size_t k =
              static_cast<size_t>(std::find(kPlaneNames, kPlaneNames + 6, plane) - kPlaneNames);
          ASSERT_LT(k, 6U) << plane;
          EXPECT_NEAR(glm::dot(kPlaneRows[k], got), 0, 1e-6 * (1 + glm::length(got)))
              << what << ": not on the " << plane << " plane";
        }
        shown.push_back(Vec<glm::dvec3>(v.at("window")));
      }
    }
    if (line) {
      lines.push_back({shown[0], shown[1]});
    } else {
      triangles.push_back(shown);
    }
  }

  // The pixels, a check of the tools' numbers only (no code of the program
  // runs in it), once: in the normal build, not again unoptimised under the
  // sanitizers.
  if (harness::kSanitized) return;
  const WindowCover cover = CoverOf(window, triangles, lines);
  EXPECT_EQ(cover.strays, 0) << "view " << view.number
                             << ": coloured pixels outside every primitive" << cover.first_stray;
  EXPECT_EQ(cover.holes, 0) << "view " << view.number << ": white pixels inside a triangle";
  if (view.number != 4) {
    EXPECT_GT(cover.coloured, 1000) << "view " << view.number;
  }
}

INSTANTIATE_TEST_SUITE_P(DrawingViews, ClippedPrimitives, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 0),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return ViewName(param.param);
                         });

TEST(ExplainCommand, ShowsPlainlyThatViewFourLiesBeyondTheFarPlane) {
  const harness::RunResult text = RunExplain({"4"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(
      text.out.find("glOrtho(left = -5, right = 10, bottom = 0, top = 15, zNear = 0, zFar = 200)"),
      std::string::npos);
  EXPECT_NE(text.out.find("      0.133333           0           0   -0.333333"), std::string::npos);
  EXPECT_NE(text.out.find("Every one of the 15 vertices lies beyond the far plane"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("  triangle 7, 8, 9: dropped, nothing of it is inside the far plane"),
            std::string::npos);
  // View 5 cuts each triangle's apex off at the top: four corners each, two
  // of them new.
  const harness::RunResult five = RunExplain({"5"});
  EXPECT_NE(five.out.find("  triangle 13, 14, 15: cut to 4 vertices\n    new, top plane"),
            std::string::npos)
      << five.out;
  const harness::RunResult json = RunExplain({"4", "--json"});
  ASSERT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"visible\": false, \"clipped_by\": [\"far\"]"), std::string::npos);
  EXPECT_EQ(json.out.find("\"visible\": true"), std::string::npos);
  const harness::RunResult empty = RunExplain({"8"});
  EXPECT_NE(empty.out.find("draws nothing"), std::string::npos);
  EXPECT_EQ(RunExplain({}).status, 2);
}

// ---- Gallery and world view --------------------------------------------------

// The gallery, made once, with a temporary directory of its own.
const std::string& GalleryTmpdir() {
  static const std::string dir = [] {
    const std::string tmpdir = harness::TempPath("gallery-tmpdir");
    std::filesystem::create_directories(tmpdir);
    return tmpdir;
  }();
  return dir;
}

const std::string& Gallery() {
  static const std::string dir = [] {
    const std::string out = harness::TempPath("gallery");
    const harness::RunResult run =
        harness::Run({"bash", GALLERY_SH, BUILD_DIR, out}, 120, {"TMPDIR=" + GalleryTmpdir()});
    EXPECT_EQ(run.status, 0) << run.err;
    return out;
  }();
  return dir;
}

TEST(Gallery, LeavesNothingInTheTemporaryDirectory) {
  ASSERT_FALSE(Gallery().empty());
  EXPECT_TRUE(std::filesystem::is_empty(GalleryTmpdir()));
}

TEST(Gallery, HasEveryViewsWindowAndAContactSheet) {
  for (int view = 0; view <= 13; ++view) {
    for (const char* kind : {"view", "world"}) {
      const harness::Image image =
          ReadPng(Gallery() + "/" + kind + "-" + std::to_string(view) + ".png");
      EXPECT_EQ(image.width, 800) << kind << " " << view;
      EXPECT_EQ(image.height, 600) << kind << " " << view;
    }
  }
  const harness::Image sheet = ReadPng(Gallery() + "/gallery.png");
  // Three tiles a row, narrow enough to be shown at full size in a README.
  EXPECT_GT(sheet.width, 3 * 280);
  EXPECT_LE(sheet.width, 900);
  EXPECT_GT(sheet.height, 6 * 210);
  const harness::Image four = ReadPng(Gallery() + "/view-4.png");
  ASSERT_FALSE(four.rgb.empty());
  EXPECT_TRUE(std::all_of(four.rgb.begin(), four.rgb.end(), [](uint8_t v) { return v == 255; }));
}

// Where the world view put a point, for the observer it said it used.
struct Observer {
  glm::dvec3 eye, centre;
};
glm::dvec2 Observed(const Observer& observer, const glm::dvec3& world) {
  const double distance = glm::distance(observer.eye, observer.centre);
  const glm::dmat4 seen =
      glm::perspective(glm::radians(45.0), 4.0 / 3.0, distance / 100, distance * 20) *
      glm::lookAt(observer.eye, observer.centre, glm::dvec3(0, 1, 0));
  const glm::dvec4 clip = seen * glm::dvec4(world, 1);
  return {(clip.x / clip.w + 1) / 2 * 800, (1 - clip.y / clip.w) / 2 * 600};  // from the top
}

bool InFront(const Observer& observer, const glm::dvec3& world) {
  const double distance = glm::distance(observer.eye, observer.centre);
  return glm::dot(world - observer.eye, observer.centre - observer.eye) / distance > distance / 100;
}

// A pixel of the scene's red, green or blue.
bool SceneColour(const harness::Rgb& p) {
  const int high = (p.r > 200) + (p.g > 200) + (p.b > 200);
  const int low = (p.r < 60) + (p.g < 60) + (p.b < 60);
  return high == 1 && low == 2;
}

TEST(WorldView, DrawsViewTwosBoxWhereIndependentMathPutsIt) {
  const std::string out = harness::TempPath("world-2.png");
  const harness::RunResult run = harness::Run({WORLDVIEW, "2", out}, 60);
  ASSERT_EQ(run.status, 0) << run.err;
  std::smatch m;
  const std::regex said(R"(seen from (\([^()]*\)) looking at (\([^()]*\)), 45 degree)");
  ASSERT_TRUE(std::regex_search(run.out, m, said)) << run.out;
  const Observer observer{Vec<glm::dvec3>(NumbersIn(m[1])), Vec<glm::dvec3>(NumbersIn(m[2]))};
  const harness::Image world = ReadPng(out);
  std::filesystem::remove(out);
  ASSERT_EQ(world.width, 800);
  // View 2's box: x -5 ... 10, y 0 ... 15, from the eye at z = 45 back to z = -155.
  std::vector<glm::dvec3> corners;
  for (double z : {45.0, -155.0}) {
    for (const glm::dvec2& xy :
         {glm::dvec2(-5, 0), glm::dvec2(10, 0), glm::dvec2(10, 15), glm::dvec2(-5, 15)}) {
      corners.emplace_back(xy.x, xy.y, z);
    }
  }
  const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                            {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  int checked = 0;
  for (const auto& edge : edges) {
    for (double t = 0.05; t < 1; t += 0.1) {
      const glm::dvec3 point =
          glm::mix(corners[static_cast<size_t>(edge[0])], corners[static_cast<size_t>(edge[1])], t);
      if (!InFront(observer, point)) continue;
      const glm::dvec2 at = Observed(observer, point);
      if (at.x < 3 || at.x > 796 || at.y < 40 || at.y > 596)
        continue;  // off the picture or under the captions
      bool dark = false, covered = false;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          const harness::Rgb p = world.At(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy);
          dark = dark || (p.r < 100 && p.g < 100 && p.b < 100);
          covered = covered || SceneColour(p);  // the scene may hide the edge there
        }
      }
      if (covered && !dark) continue;
      ++checked;
      EXPECT_TRUE(dark) << "no outline near (" << at.x << ", " << at.y << ") for edge " << edge[0]
                        << "-" << edge[1];
    }
  }
  EXPECT_GT(checked, 20);
}

// Each outside view is framed for its view: the scene spans at least a third
// of the picture's width, and the eye (magenta) is in the picture of every
// view that has one. Views 3 and the default stand their eye 90 units off,
// three times the scene's size, and view 4 300 units, ten times: seen with
// their eye, the scene is smaller, but still there.
TEST(WorldView, FramesEveryViewSoThatTheSceneAndTheEyeAreSeen) {
  for (int view = 0; view <= 13; ++view) {
    const harness::Image world = ReadPng(Gallery() + "/world-" + std::to_string(view) + ".png");
    int left = world.width, right = -1, eye = 0;
    for (int y = 40; y < world.height; ++y) {
      for (int x = 0; x < world.width; ++x) {
        const harness::Rgb p = world.At(x, y);
        eye += p.r > 150 && p.b > 150 && p.g < 60;
        if (!SceneColour(p)) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    const int share = view == 4 ? 20 : view == 3 || view == 0 ? 6 : 3;
    EXPECT_GE(right - left, world.width / share) << "view " << view;
    if (view <= 7) {
      EXPECT_GE(eye, 50) << "view " << view << ": the eye is not to be seen";
    }
  }
}

// ---- Package -----------------------------------------------------------------

std::string Field(const std::string& deb, const std::string& name) {
  return harness::Run({"dpkg-deb", "-f", deb, name}).out;
}

TEST(Package, IsStrippedCompleteAndRunsFromWhereItIsInstalled) {
  // The package is the release's: a sanitizer build makes none, and its
  // programs are tested where they are built.
  if (harness::kSanitized) GTEST_SKIP() << "a sanitizer build makes no package";
  const std::string out = harness::TempPath("package");
  std::filesystem::create_directories(out);
  const harness::RunResult cpack = harness::Run(
      {"cpack", "-G", "DEB", "--config", std::string(BUILD_DIR) + "/CPackConfig.cmake", "-B", out},
      120);
  ASSERT_EQ(cpack.status, 0) << cpack.out << cpack.err;
  std::string deb;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  }
  ASSERT_FALSE(deb.empty());
  EXPECT_EQ(Field(deb, "Package"), "viewer\n");
  EXPECT_NE(Field(deb, "Depends").find("libglut3.12"), std::string::npos);
  const std::string recommends = Field(deb, "Recommends");
  for (const char* needed : {"apitrace", "xvfb", "xdotool", "libgl1-mesa-dri", "libglx-mesa0"}) {
    EXPECT_NE(recommends.find(needed), std::string::npos) << needed << " in " << recommends;
  }
  const std::string root = out + "/root";
  ASSERT_EQ(harness::Run({"dpkg", "-x", deb, root}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(root + "/usr/share/doc/viewer/copyright"));
  EXPECT_TRUE(std::filesystem::exists(root + "/usr/share/doc/viewer/changelog.gz"));

  // Lintian, pedantic and with its information tags, finds nothing.
  const harness::RunResult lintian =
      harness::Run({"lintian", "--pedantic", "-I", "--color=never", deb}, 120,
                   {"TMPDIR=" + out});  // where it leaves its caches
  EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
  EXPECT_EQ(lintian.out, "");

  // Every program: stripped, with its own man page; every page it refers
  // to is in the package, or belongs to a program from a recommended
  // package (asked of dpkg, as a machine may install no man pages).
  std::vector<std::string> programs;
  for (const auto& entry : std::filesystem::directory_iterator(root + "/usr/bin"))
    programs.push_back(entry.path().filename().string());
  std::sort(programs.begin(), programs.end());
  std::vector<std::string> expected = {"viewer", "viewer-explain", "viewer-worldview"};
  if (VIEWER_ATLAS)
    expected = {"viewer", "viewer-atlas", "viewer-explain", "viewer-gallery", "viewer-worldview"};
  EXPECT_EQ(programs, expected);
  const std::regex reference("\\.BR ([A-Za-z-]+) \\(1\\)");
  for (const std::string& program : programs) {
    const harness::RunResult file = harness::Run({"file", root + "/usr/bin/" + program});
    const bool script = file.out.find("shell script") != std::string::npos;
    EXPECT_TRUE(script || file.out.find(", stripped") != std::string::npos) << file.out;
    const std::string page = root + "/usr/share/man/man1/" + program + ".1.gz";
    ASSERT_TRUE(std::filesystem::exists(page)) << page;
    const std::string text = harness::Run({"gzip", "-dc", page}).out;
    for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it) {
      const std::string name = (*it)[1];
      if (std::filesystem::exists(root + "/usr/share/man/man1/" + name + ".1.gz")) continue;
      const std::string owner =
          harness::Run({"dpkg-query", "-S", "/usr/bin/" + name}).out;  // "xvfb: /usr/bin/Xvfb"
      const std::string package = owner.substr(0, owner.find(':'));
      EXPECT_TRUE(!package.empty() &&
                  std::regex_search(recommends, std::regex("\\b" + package + "\\b")))
          << program << "(1) refers to " << name << "(1), from no recommended package: " << owner;
    }
  }
  // No path of the build machine in any installed file.
  for (const std::string& path : {std::string(BUILD_DIR), std::string(SOURCE_DIR)}) {
    const harness::RunResult grep = harness::Run({"grep", "-rlF", path, root});
    EXPECT_EQ(grep.out, "") << "files naming " << path;
  }

  // The installed tools run the viewer beside them, with nothing set.
  const std::string bin = root + "/usr/bin/";
  const harness::RunResult rejected =
      harness::Run({bin + "viewer-explain", "-geometry"}, 30, {"VIEWER_BINARY"});
  EXPECT_NE(rejected.err.find("freeglut (" + bin + "viewer)"), std::string::npos) << rejected.err;
  const harness::RunResult explained =
      harness::Run({bin + "viewer-explain", "4"}, 30, {"VIEWER_BINARY"});
  EXPECT_EQ(explained.status, 0) << explained.err;
  EXPECT_NE(explained.out.find("Every one of the 15 vertices lies beyond the far plane"),
            std::string::npos);
  if (!VIEWER_ATLAS) return;

  // The atlas and the gallery, made by the installed commands alone (no
  // Node.js: PATH without it): every view's window and record, the page's
  // script as bundled for the package, the contact sheet. Of the unpacked
  // copy's list of views two are kept, one that draws and one that does not:
  // the full list is the build tree's tests' (the same scripts), and this
  // test is about the commands as installed.
  {
    std::ofstream views(root + "/usr/share/viewer/views.txt");
    views << "7 8\n";
  }
  const std::vector<std::string> no_node = {"VIEWER_BINARY", "PATH=" + bin + ":/usr/bin:/bin"};
  const std::string atlas = out + "/atlas";
  const harness::RunResult made = harness::Run({bin + "viewer-atlas", atlas}, 120, no_node);
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  std::ifstream page(atlas + "/index.html");
  const std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  const std::string open = "<script type=\"application/json\" id=\"atlas-data\">";
  const size_t begin = html.find(open) + open.size();
  const nlohmann::json data =
      nlohmann::json::parse(html.substr(begin, html.find("</script>", begin) - begin));
  ASSERT_EQ(data.at("views").size(), 2U);
  for (const nlohmann::json& view : data.at("views")) {
    EXPECT_TRUE(view.at("error").is_null()) << view.at("error");
    EXPECT_EQ(ReadPng(atlas + "/" + view.at("picture").get<std::string>()).width, 800);
    EXPECT_EQ(view.at("record").at("view"), view.at("view"));
  }
  EXPECT_EQ(
      harness::Run({"cmp", atlas + "/atlas.js", root + "/usr/share/viewer/atlas/atlas.js"}).status,
      0);
  const std::string gallery = out + "/gallery";
  const harness::RunResult sheet = harness::Run({bin + "viewer-gallery", gallery}, 120, no_node);
  ASSERT_EQ(sheet.status, 0) << sheet.out << sheet.err;
  EXPECT_GT(ReadPng(gallery + "/gallery.png").width, 800);
  EXPECT_EQ(ReadPng(gallery + "/world-7.png").width, 800);
  // Their command lines, as the other tools'.
  for (const std::string command : {"viewer-atlas", "viewer-gallery"}) {
    const harness::RunResult help = harness::Run({bin + command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: " + command + " [DIR]\n", 0), 0U) << help.out;
    EXPECT_EQ(harness::Run({bin + command, "--version"}).out, command + " (viewer) 1.0\n");
    const harness::RunResult bogus = harness::Run({bin + command, "--bogus"});
    EXPECT_EQ(bogus.status, 2);
    EXPECT_EQ(bogus.err, command + ": unknown option '--bogus'\nusage: " + command + " [DIR]\n");
  }
}

}  // namespace
