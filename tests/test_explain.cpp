// viewer-explain on the real binary: every fact it prints, in JSON and in
// text, against independent math, with the gallery's captions; what its
// clipping keeps against the real window; and rows pasted into a scratch
// copy of the view table, each explained from the viewer built with it.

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
#include "learning_fixture.h"
#include "output.h"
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

// ---- Every printed fact against independent math ------------------------------

// What a tool printed about one view, read back from its JSON or its text.
struct PrintedVertex {
  std::string primitive;
  std::optional<glm::dvec3> color;  // the text shows none
  glm::dvec3 world{0.0}, ndc{0.0}, window{0.0};
  glm::dvec4 eye{0.0}, clip{0.0};
  std::vector<std::string> clipped_by;
  bool placed = true;        // false: ndc and window printed as none (null)
  bool planes_known = true;  // the text names no plane for a vertex behind the eye
  std::string verdict;       // "inside, drawn", "inside, hidden by the ...", "clipped: ..."
  long stored_depth = -1;    // the ideal rounding of its depth, for a vertex inside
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

// Vec of a JSON array, beside learning_fixture.h's Vec of numbers.
using ::Vec;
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
    vertex.placed = !v.at("ndc").is_null();
    EXPECT_EQ(v.at("window").is_null(), !vertex.placed);
    EXPECT_EQ(v.contains("null_because"), !vertex.placed);
    if (vertex.placed) {
      vertex.ndc = Vec<glm::dvec3>(v.at("ndc"));
      vertex.window = Vec<glm::dvec3>(v.at("window"));
    }
    vertex.clipped_by = v.at("clipped_by").get<std::vector<std::string>>();
    const bool inside = v.at("inside").get<bool>();
    EXPECT_EQ(inside, vertex.clipped_by.empty());
    const nlohmann::json& hidden_by = v.at("hidden_by");
    EXPECT_TRUE(inside || hidden_by.is_null()) << "a vertex outside is hidden by nothing";
    EXPECT_EQ(v.at("visible").get<bool>(), inside && hidden_by.is_null());
    // The same words as the text's verdict, so that both forms are read alike.
    vertex.verdict = v.at("behind").get<bool>() ? "clipped: behind the eye (w < 0)"
                     : !inside                  ? "clipped"
                     : hidden_by.is_null()
                         ? "inside, drawn"
                         : "inside, hidden by the " + hidden_by.get<std::string>();
    if (v.at("behind").get<bool>()) {
      EXPECT_EQ(v.at("null_because"),
                "clip w is negative: the vertex is behind the eye, so clipping drops it and it "
                "has no normalised-device or window position");
    }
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
      R"(^   ndc (\([^()]*\)|none)  window (\([^()]*\)|none)  )"
      R"((inside, drawn|inside, hidden by the [a-z ]+|clipped: behind the eye \(w < 0\)|)"
      R"(clipped: outside ([a-z, ]+?) planes?)(  depth (\d+) \(ideal rounding\))?$)");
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
      PrintedVertex& vertex = p.vertices.back();
      vertex.placed = m[1] != "none";
      EXPECT_EQ(m[2] == "none", !vertex.placed) << line;
      if (vertex.placed) {
        vertex.ndc = Vec<glm::dvec3>(NumbersIn(m[1]));
        vertex.window = Vec<glm::dvec3>(NumbersIn(m[2]));
      }
      vertex.verdict = m[3].str().rfind("clipped: outside", 0) == 0 ? "clipped" : m[3].str();
      vertex.planes_known = vertex.verdict != "clipped: behind the eye (w < 0)";
      if (m[5].matched) vertex.stored_depth = std::stol(m[6]);
      const std::string planes = m[4];
      const std::regex name("[a-z]+");
      for (std::sregex_iterator it(planes.begin(), planes.end(), name), end; it != end; ++it)
        vertex.clipped_by.push_back(it->str());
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

std::vector<glm::dvec4> InsidePart(const std::vector<glm::dvec4>& clip, size_t planes = 6);

// What a view's summary counts: vertices (all, inside, beyond the far
// plane) and primitives (wholly inside, cut, dropped).
struct Counts {
  size_t vertices, inside, beyond_far, whole, cut, dropped;
};

// The summary read back against the counts: each of its forms, its counts
// as digits, and one or more in each sentence's grammar.
void ExpectSummary(const std::string& summary, const Counts& c) {
  SCOPED_TRACE(summary);
  const std::string n = std::to_string(c.vertices);
  if (c.beyond_far == c.vertices) {
    EXPECT_EQ(summary, "Every one of the " + n +
                           " vertices lies outside the far plane: the whole scene is clipped away "
                           "and the window shows only the cleared white background.");
    return;
  }
  const size_t primitives = c.whole + c.cut + c.dropped;
  if (c.dropped == primitives) {
    EXPECT_EQ(summary, "None of the " + n +
                           " vertices is inside the view volume, and clipping leaves nothing of "
                           "any line or triangle: the window shows only the cleared white "
                           "background.");
    return;
  }
  if (c.inside == c.vertices) {
    EXPECT_EQ(summary, "All " + n + " vertices are inside the view volume.");
    return;
  }
  const std::regex form(
      R"(^(None of the (\d+) vertices is|1 of (\d+) vertices is|(\d+) of (\d+) vertices are) )"
      R"(inside the view volume\.)"
      R"(( (\d+) of the (\d+) lines and triangles (lies|lie) wholly inside\.)?)"
      R"(( (?:All|(\d+) of the) (\d+) lines and triangles (crosses|cross) a clip plane: GL cuts (it|them) )"
      R"(there and draws the part inside\.)?)"
      R"(( (\d+) of the (\d+) lines and triangles (lies|lie) wholly outside and (is|are) )"
      R"(dropped\.)?$)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(summary, m, form));
  const auto number = [&](size_t group) { return m[group].matched ? std::stoul(m[group]) : 0UL; };
  const size_t inside = m[2].matched ? 0 : m[3].matched ? 1 : number(4);
  EXPECT_EQ(inside, c.inside);
  if (m[4].matched) {
    EXPECT_GT(inside, 1U) << "more than one vertex";
  }
  EXPECT_EQ(m[2].matched ? m[2] : m[3].matched ? m[3] : m[5], n);
  EXPECT_EQ(number(7), c.whole);
  // "All 6 lines and triangles cross" when every one of them is cut.
  EXPECT_EQ(m[10].matched && !m[11].matched ? number(12) : number(11), c.cut);
  if (m[10].matched) {
    EXPECT_EQ(!m[11].matched, c.cut == primitives) << "All, exactly when every one is cut";
  }
  EXPECT_EQ(number(16), c.dropped);
  // Each clause names the primitives' number, not the vertices'.
  for (const size_t group : {size_t{8}, size_t{12}, size_t{17}}) {
    if (m[group].matched) {
      EXPECT_EQ(std::stoul(m[group]), primitives) << group;
    }
  }
  // A count of 0 says nothing; a count of 1 takes the singular.
  for (const auto& [count, group, singular] :
       {std::tuple(c.whole, size_t{9}, "lies"), std::tuple(c.cut, size_t{13}, "crosses"),
        std::tuple(c.dropped, size_t{18}, "lies")}) {
    EXPECT_EQ(m[group].matched, count > 0) << group;
    if (count > 0) {
      EXPECT_EQ(m[group] == singular, count == 1) << group;
    }
  }
  if (m[14].matched) {
    EXPECT_EQ(m[14] == "it", c.cut == 1);
  }
  if (m[19].matched) {
    EXPECT_EQ(m[19] == "is", c.dropped == 1);
  }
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
    const std::vector<std::string> planes = PlanesOutside(clip);
    if (clip.w < 0) {
      // Behind the eye: GL never divides it, and clipping drops it.
      EXPECT_FALSE(got.placed) << "a vertex behind the eye has no ndc or window position";
      EXPECT_EQ(got.verdict, "clipped: behind the eye (w < 0)");
    } else {
      EXPECT_TRUE(got.placed);
      ExpectPrinted(got.ndc, ndc, p.digits, 1, "ndc");
      // Window coordinates against the window's size: near its edge, a tiny
      // difference in ndc is a large part of a small pixel value.
      ExpectPrinted(got.window.x, window.x, p.digits, 800, "window x");
      ExpectPrinted(got.window.y, window.y, p.digits, 600, "window y");
      ExpectPrinted(got.window.z, window.z, p.digits, 1, "window depth");
      EXPECT_EQ(got.verdict.rfind(planes.empty() ? "inside, " : "clipped", 0), 0U) << got.verdict;
    }
    if (got.planes_known) {
      EXPECT_EQ(got.clipped_by, planes);
    }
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
  // The primitives: wholly inside, cut, or with nothing inside.
  size_t whole = 0, cut = 0, dropped = 0;
  for (size_t first = 0; first < scene.size();) {
    const size_t count = scene[first].primitive == "line" ? 2 : 3;
    std::vector<glm::dvec4> clip;
    for (size_t k = first; k < first + count; ++k)
      clip.push_back(projection * camera * glm::dvec4(scene[k].world, 1));
    first += count;
    const bool all_inside = std::all_of(
        clip.begin(), clip.end(), [](const glm::dvec4& c) { return PlanesOutside(c).empty(); });
    whole += all_inside;
    dropped += !all_inside && InsidePart(clip).size() < count;
    cut += !all_inside && InsidePart(clip).size() >= count;
  }
  ExpectSummary(p.summary, {scene.size(), inside, beyond_far, whole, cut, dropped});
}

// The text's words on float rounding, read against its own numbers: the
// first printed value of an eye, clip, ndc or window tuple that is not 0 yet
// at most 1e-5 of its tuple's largest magnitude is named, with that
// magnitude, in one line after the vertices; with no such value, no line.
// And its GL calls write -0 as 0, as every number for people.
void ExpectTextNumberRules(const std::string& text) {
  std::string named;
  const std::regex tuple(R"(\b(eye|clip|ndc|window) \(([^()]*)\))");
  for (std::sregex_iterator it(text.begin(), text.end(), tuple), end; it != end && named.empty();
       ++it) {
    const std::vector<double> values = NumbersIn((*it)[2]);
    double largest = 0;
    for (const double v : values) largest = std::max(largest, std::fabs(v));
    for (const double v : values) {
      if (v != 0 && std::fabs(v) <= 1e-5 * largest) {
        named = "Values such as " + Number(v) + " beside values of size " + Number(largest) +
                " are float rounding of 0: single precision keeps about 7 digits.\n";
        break;
      }
    }
  }
  const size_t line = text.find("are float rounding of 0");
  if (named.empty()) {
    EXPECT_EQ(line, std::string::npos) << text;
  } else {
    EXPECT_NE(text.find("\n" + named + "\nClipped ("), std::string::npos) << named << text;
    EXPECT_EQ(text.find("are float rounding of 0", line + 1), std::string::npos) << "twice";
  }
  std::istringstream lines(text);
  for (std::string call; std::getline(lines, call);) {
    if (call.rfind("  gl", 0) == 0) {
      EXPECT_FALSE(std::regex_search(call, std::regex(R"((^|[^0-9.e])-0(\.0*)?([^0-9.]|$))")))
          << call;
    }
  }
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
  ExpectTextNumberRules(text.out);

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
std::vector<glm::dvec4> InsidePart(const std::vector<glm::dvec4>& clip, size_t planes) {
  const bool line = clip.size() == 2;
  const glm::dvec4 a = clip[0], ab = clip[1] - a, ac = line ? glm::dvec4(0) : clip[2] - a;
  // Conditions as (ka, kb, k0): ka a + kb b + k0 >= 0.
  std::vector<glm::dvec3> conditions = {{1, 0, 0}, {-1, line ? 0 : -1, 1}, {0, 1, 0}};
  if (line) conditions[2] = {0, 0, 0};  // b = 0 is fixed for a line
  for (size_t k = 0; k < planes; ++k) {
    const glm::dvec4& row = kPlaneRows[k];
    conditions.push_back({glm::dot(row, ab), glm::dot(row, ac), glm::dot(row, a)});
  }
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

// One line or triangle as the check below sees it: its colour and name, what
// clipping keeps of it in window coordinates (checked against the part
// found apart), and the centroid of that part.
struct KeptPart {
  bool line = false;
  harness::Rgb colour{0, 0, 0};
  std::string name;
  std::vector<glm::dvec3> window;  // empty when dropped
  glm::dvec2 centroid{0.0};
};

// Its window depth at p, or nothing where it does not cover p: a line
// within a pixel of its segment, a triangle inside its kept polygon
// (interpolated over the fan of sub-triangles from its first corner).
std::optional<double> DepthOfPartAt(const KeptPart& part, glm::dvec2 p) {
  const std::vector<glm::dvec3>& w = part.window;
  if (part.line) {
    if (w.size() < 2) return std::nullopt;
    // A line seen end on is a point.
    const glm::dvec2 ab = glm::dvec2(w[1] - w[0]);
    const double t =
        glm::dot(ab, ab) > 0
            ? glm::clamp(glm::dot(p - glm::dvec2(w[0]), ab) / glm::dot(ab, ab), 0.0, 1.0)
            : 0.0;
    if (glm::length(glm::dvec2(w[0]) + t * ab - p) > 1) return std::nullopt;
    return w[0].z + t * (w[1].z - w[0].z);
  }
  for (size_t i = 1; i + 1 < w.size(); ++i) {
    const glm::dvec2 a(w[0]), b(w[i]), c(w[i + 1]);
    const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (area == 0) continue;
    const double u = ((b.x - p.x) * (c.y - p.y) - (c.x - p.x) * (b.y - p.y)) / area;
    const double v = ((c.x - p.x) * (a.y - p.y) - (a.x - p.x) * (c.y - p.y)) / area;
    if (u >= 0 && v >= 0 && u + v <= 1) return u * w[0].z + v * w[i].z + (1 - u - v) * w[i + 1].z;
  }
  return std::nullopt;
}

// Every inside vertex's hidden_by against the window read here: the
// vertex's sample pixel (1.5 px from it towards the centroid of its own
// kept part), whose colour names the primitive shown; where two primitives
// share the colour (the x axis and the red triangle are both red), the one
// that covers the pixel's centre, or of two that both cover it the one
// nearer by more than two depth steps. Returns how many vertices it judged.
int ExpectHiddenByAsTheWindowShows(const nlohmann::json& vertices, const harness::Image& window,
                                   const glm::dmat4& to_clip, const std::vector<KeptPart>& parts) {
  int judged = 0;
  size_t part = 0, first = 0;
  for (size_t i = 0; i < vertices.size(); ++i) {
    const size_t count = parts[part].line ? 2 : 3;
    if (i == first + count) {
      first = i;
      ++part;
    }
    const KeptPart& own = parts[part];
    const glm::dvec4 clip = to_clip * glm::dvec4(Vec<glm::dvec3>(vertices[i].at("world")), 1);
    const std::string what = "vertex " + std::to_string(i + 1);
    if (!PlanesOutside(clip).empty()) {
      EXPECT_TRUE(vertices[i].at("hidden_by").is_null()) << what;
      continue;
    }
    const glm::dvec2 at((clip.x / clip.w + 1) / 2 * 800, (clip.y / clip.w + 1) / 2 * 600);
    const glm::dvec2 to = own.window.empty() ? glm::dvec2(0.0) : own.centroid - at;
    const glm::dvec2 moved = at + to * std::min(1.0, 1.5 / std::max(glm::length(to), 1e-300));
    const int x = std::clamp(static_cast<int>(std::floor(moved.x)), 0, 799);
    const int y = std::clamp(static_cast<int>(std::floor(moved.y)), 0, 599);
    const harness::Rgb colour = window.At(x, window.height - 1 - y);
    std::vector<size_t> candidates;
    for (size_t k = 0; k < parts.size(); ++k) {
      const harness::Rgb c = parts[k].colour;
      if (!parts[k].window.empty() && c.r == colour.r && c.g == colour.g && c.b == colour.b)
        candidates.push_back(k);
    }
    const bool white = colour.r == 255 && colour.g == 255 && colour.b == 255;
    EXPECT_TRUE(white || !candidates.empty())
        << what << ": pixel (" << x << ", " << y << ") of no primitive's colour";
    std::optional<size_t> shown;
    if (candidates.size() == 1) shown = candidates[0];
    if (candidates.size() == 2) {
      const glm::dvec2 centre(x + 0.5, y + 0.5);
      const std::optional<double> a = DepthOfPartAt(parts[candidates[0]], centre),
                                  b = DepthOfPartAt(parts[candidates[1]], centre);
      if (a && !b) shown = candidates[0];
      if (b && !a) shown = candidates[1];
      if (a && b && std::fabs(*a - *b) * 16777215 > 2) shown = candidates[*a < *b ? 0 : 1];
    }
    if (!white && !shown) continue;  // too close to call from the pixel alone
    const nlohmann::json want = white || parts[*shown].name == own.name
                                    ? nlohmann::json()
                                    : nlohmann::json(parts[*shown].name);
    EXPECT_EQ(vertices[i].at("hidden_by"), want)
        << what << " at pixel (" << x << ", " << y << "), colour " << colour.r << " " << colour.g
        << " " << colour.b;
    ++judged;
  }
  return judged;
}

// explain's clipped primitives: the primitives it lists are exactly those
// that are not wholly inside; what it keeps of each is the part inside the
// volume as found above from the documented matrices (each new vertex on
// the plane it names, a dropped one dropped by the first plane in the order
// left, right, bottom, top, near, far that leaves nothing); and those
// parts, filled in window coordinates with the primitives drawn whole,
// cover the real window's coloured pixels and nothing else, a pixel or two
// at their edges aside. Then every inside vertex's hidden_by against that
// window. Returns how many vertices the window judged.
int ExpectClippedAsTheWindowShows(const ExpectedView& view, const ExplainedView& explained,
                                  int least_coloured) {
  EXPECT_EQ(explained.json.status, 0) << explained.json.err;
  if (explained.json.status != 0) return 0;
  const nlohmann::json j = nlohmann::json::parse(explained.json.out);
  const harness::Image& window = explained.window;
  const glm::dmat4 to_clip = ProjectionOf(view) * CameraOf(view);
  const nlohmann::json& vertices = j.at("vertices");
  std::map<int, const nlohmann::json*> listed;
  for (const nlohmann::json& c : j.at("clipped")) listed[c.at("vertices").at(0).get<int>()] = &c;

  const char* const names[6] = {"x axis",       "y axis",         "z axis",
                                "red triangle", "green triangle", "blue triangle"};
  std::vector<KeptPart> parts;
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
    KeptPart part;
    part.line = line;
    part.name = names[parts.size() % 6];
    const glm::dvec3 colour = SceneVertices()[first].color * 255.0;
    part.colour = {static_cast<int>(colour.r), static_cast<int>(colour.g),
                   static_cast<int>(colour.b)};
    for (const glm::dvec4& c : inside)
      part.centroid += glm::dvec2((c.x / c.w + 1) / 2 * 800, (c.y / c.w + 1) / 2 * 600) /
                       static_cast<double>(inside.size());
    first += count;
    std::vector<glm::dvec2> shown;
    if (whole) {
      EXPECT_EQ(listed.count(number), 0U) << what << " is wholly inside";
      for (size_t k = 0; k < count; ++k)
        part.window.push_back(
            Vec<glm::dvec3>(vertices[static_cast<size_t>(number - 1) + k].at("window")));
    } else {
      EXPECT_EQ(listed.count(number), 1U) << what << " is cut, and not listed";
      if (listed.count(number) != 1) return 0;
      const nlohmann::json& c = *listed[number];
      if (inside.size() < count) {
        size_t leaves_nothing = 1;
        while (leaves_nothing < 6 && InsidePart(clip, leaves_nothing).size() >= count)
          ++leaves_nothing;
        EXPECT_EQ(c.at("dropped_by"), std::string(kPlaneNames[leaves_nothing - 1])) << what;
        EXPECT_TRUE(c.at("result").empty()) << what;
        parts.push_back(part);
        continue;
      }
      EXPECT_TRUE(c.at("dropped_by").is_null()) << what << " is dropped, yet a part is inside";
      EXPECT_EQ(c.at("result").size(), inside.size()) << what;
      for (const nlohmann::json& v : c.at("result")) {
        const glm::dvec4 got = Vec<glm::dvec4>(v.at("clip"));
        double nearest = 1e300;
        for (const glm::dvec4& want : inside) nearest = std::min(nearest, glm::length(got - want));
        EXPECT_LE(nearest, 1e-5 * (1 + glm::length(got))) << what << ": " << v.dump();
        if (v.at("vertex").is_null()) {
          const std::string plane = v.at("made_by");
          const size_t k =
              static_cast<size_t>(std::find(kPlaneNames, kPlaneNames + 6, plane) - kPlaneNames);
          EXPECT_LT(k, 6U) << plane;
          if (k < 6) {
            EXPECT_NEAR(glm::dot(kPlaneRows[k], got), 0, 1e-6 * (1 + glm::length(got)))
                << what << ": not on the " << plane << " plane";
          }
        }
        part.window.push_back(Vec<glm::dvec3>(v.at("window")));
      }
    }
    for (const glm::dvec3& w : part.window) shown.emplace_back(w);
    if (line) {
      lines.push_back({shown[0], shown[1]});
    } else {
      triangles.push_back(shown);
    }
    parts.push_back(part);
  }

  // The pixels, a check of the tools' numbers only (no code of the program
  // runs in it), once: in the normal build, not again unoptimised under the
  // sanitizers.
  if (harness::kSanitized) return 0;
  const WindowCover cover = CoverOf(window, triangles, lines);
  EXPECT_EQ(cover.strays, 0) << "view " << view.number
                             << ": coloured pixels outside every primitive" << cover.first_stray;
  EXPECT_EQ(cover.holes, 0) << "view " << view.number << ": white pixels inside a triangle";
  EXPECT_GE(cover.coloured, least_coloured) << "view " << view.number;
  return ExpectHiddenByAsTheWindowShows(vertices, window, to_clip, parts);
}

class ClippedPrimitives : public ::testing::TestWithParam<int> {};

TEST_P(ClippedPrimitives, AreWhatLiesInsideTheVolumeAndCoverTheRealWindow) {
  const ExpectedView& view = View(GetParam());
  const int judged =
      ExpectClippedAsTheWindowShows(view, Explained(view.number), view.number == 4 ? 0 : 1000);
  if (!harness::kSanitized && view.number != 4) {
    EXPECT_GE(judged, 5) << "too few vertices judged from the window";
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
  EXPECT_NE(text.out.find("Every one of the 15 vertices lies outside the far plane"),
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
  EXPECT_NE(json.out.find("\"inside\": false, \"behind\": false, \"clipped_by\": [\"far\"]"),
            std::string::npos);
  EXPECT_EQ(json.out.find("\"inside\": true"), std::string::npos);
  const harness::RunResult empty = RunExplain({"8"});
  EXPECT_NE(empty.out.find("draws nothing"), std::string::npos);
  EXPECT_EQ(RunExplain({}).status, 2);
}

// ---- Rows pasted into the view table ------------------------------------------

// Settings no preset has, pasted as rows 1 to 4 into a scratch copy of the
// view table and built once: each sentence kind against the real viewer.
struct PastedRow {
  ExpectedView view;
  const char* row;  // as the table writes it
  int least_coloured;
  int judged;  // how many inside vertices the window shows plainly enough to judge
};
const std::vector<PastedRow>& RowsToPaste() {
  const glm::dvec3 y_up(0, 1, 0), corner_eye(15, 20, 45);
  static const std::vector<PastedRow> rows = {
      // Looking away from the scene along +x: every primitive is dropped.
      {{1, true, true, {}, 40, 1, 1500, corner_eye, {115, 20, 45}, y_up},
       "{kPersp, {40, 1, 1500}, {15, 20, 45}, {115, 20, 45}, {0, 1, 0}},",
       0,
       0},
      // The eye between the triangles: the red one and the z axis's end lie
      // behind it (clip w < 0).
      {{2, true, true, {}, 100, 1, 1500, {0, 5, 5}, {0, 5, -10}, y_up},
       "{kPersp, {100, 1, 1500}, {0, 5, 5}, {0, 5, -10}, {0, 1, 0}},",
       1000,
       4},  // of 6: two lie where two primitives meet at one depth,
      // A near plane at 42 cuts with the side planes: the red triangle is
      // dropped by near, though two of its corners lie beyond other planes.
      {{3, true, true, {}, 10, 42, 1500, corner_eye, {0, 5, 0}, y_up},
       "{kPersp, {10, 42, 1500}, {15, 20, 45}, {0, 5, 0}, {0, 1, 0}},",
       1000,
       1},
      // glOrtho with near > far is legal: depth runs backwards, so the blue
      // triangle, farthest from the eye, is drawn over the others.
      {{4, true, false, {-5, 10, 0, 15, 200, 0}, 0, 0, 0, {0, 0, 90}, {0, 0, 0}, y_up},
       "{kOrtho, {-5, 10, 0, 15, 200, 0}, {0, 0, 90}, {0, 0, 0}, {0, 1, 0}},",
       1000,
       10},
  };
  return rows;
}

// The viewer built from a scratch copy of the sources with the rows pasted.
const std::string& PastedViewer() {
  static const std::string viewer = [] {
    const std::string copy = harness::TempPath("pasted");
    std::filesystem::create_directories(copy);
    for (const char* part : {"CMakeLists.txt", "src", "docs"})
      std::filesystem::copy(std::string(SOURCE_DIR) + "/" + part, copy + "/" + part,
                            std::filesystem::copy_options::recursive);
    const std::string table = copy + "/src/display.cpp";
    std::ifstream in(table);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    for (const PastedRow& r : RowsToPaste()) {
      const std::string number = std::to_string(r.view.number);
      const std::regex preset("(\\n *)/\\* " + number + " \\*/ \\{[^\\n]*");
      const std::string pasted =
          std::regex_replace(source, preset, "$1/* " + number + " */ " + std::string(r.row),
                             std::regex_constants::format_first_only);
      EXPECT_NE(pasted, source) << "no row " << number << " in the view table";
      source = pasted;
    }
    std::ofstream(table) << source;
    const std::string tree = copy + "/build";
    const harness::RunResult configure =
        harness::Run({"cmake", "-S", copy, "-B", tree, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
                      "-DVIEWER_TOOLS=OFF", "-DVIEWER_TESTS=OFF", "-DVIEWER_WERROR=ON"},
                     60);
    EXPECT_EQ(configure.status, 0) << configure.out << configure.err;
    const harness::RunResult build =
        harness::Run({"cmake", "--build", tree, "--target", "viewer"}, 90);
    EXPECT_EQ(build.status, 0) << build.out << build.err;
    return tree + "/viewer";
  }();
  return viewer;
}

// Each dropped primitive in the text, with the plane the JSON gives; one
// that lies wholly behind the eye (every vertex with w < 0) is said to be,
// before the plane that clipping happened to try first. At least
// `behind_least` of them.
void ExpectDroppedSaidSo(const std::string& json, const std::string& text, int behind_least) {
  const nlohmann::json j = nlohmann::json::parse(json);
  int behind_count = 0;
  for (const nlohmann::json& c : j.at("clipped")) {
    if (c.at("dropped_by").is_null()) continue;
    std::string numbers;
    bool behind = true;
    for (const nlohmann::json& n : c.at("vertices")) {
      numbers += (numbers.empty() ? "" : ", ") + std::to_string(n.get<int>());
      behind = behind && j.at("vertices").at(n.get<size_t>() - 1).at("behind").get<bool>();
    }
    behind_count += behind;
    const std::string plane = c.at("dropped_by").get<std::string>();
    const std::string line =
        "  " + c.at("primitive").get<std::string>() + " " + numbers +
        (behind ? ": dropped: it lies wholly behind the eye (w < 0), so "
                  "nothing of it is inside the " +
                      plane + " plane" + (plane == "left" ? ", the first one tried\n" : "\n")
                : ": dropped, nothing of it is inside the " + plane + " plane\n");
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_GE(behind_count, behind_least) << "primitives wholly behind the eye";
}

class PastedRows : public ::testing::TestWithParam<size_t> {};

// Each row recorded from the real viewer built with it: every fact in JSON
// and text against independent math, the clipped parts and hidden_by
// against the real window.
TEST_P(PastedRows, ExplainSaysWhatTheRealViewerDid) {
  const PastedRow& r = RowsToPaste()[GetParam()];
  const std::string number = std::to_string(r.view.number);
  SCOPED_TRACE(r.row);
  const std::vector<std::string> env = {"VIEWER_BINARY=" + PastedViewer()};
  const std::string window_path = harness::TempPath("pasted-window.png");
  ExplainedView explained;
  explained.json = harness::Run({EXPLAIN, number, "--json", "--window", window_path}, 60, env);
  ASSERT_EQ(explained.json.status, 0) << explained.json.err;
  explained.window = ReadPng(window_path);
  std::filesystem::remove(window_path);
  const harness::RunResult text = harness::Run({EXPLAIN, number}, 60, env);
  ASSERT_EQ(text.status, 0) << text.err;
  ExpectFacts(FromJson(explained.json.out), r.view);
  ExpectFacts(FromText(text.out), r.view);
  ExpectTextNumberRules(text.out);
  ExpectDroppedSaidSo(explained.json.out, text.out, r.view.number == 2 ? 1 : 0);
  const int judged = ExpectClippedAsTheWindowShows(r.view, explained, r.least_coloured);
  // The window's pixels are read in the normal build only (see above).
  if (!harness::kSanitized) {
    EXPECT_GE(judged, r.judged) << "vertices judged from the window";
  }
  if (r.least_coloured == 0) {
    EXPECT_TRUE(std::all_of(explained.window.rgb.begin(), explained.window.rgb.end(),
                            [](uint8_t v) { return v == 255; }))
        << "the window is not pure white";
  }
}

std::string RowName(const ::testing::TestParamInfo<size_t>& info) {
  const char* const names[] = {"EveryPrimitiveDropped", "BehindTheEye", "NearCutsWithTheSides",
                               "OrthoNearBeyondFar"};
  return names[info.param];
}
INSTANTIATE_TEST_SUITE_P(Rows, PastedRows,
                         ::testing::Values(size_t{0}, size_t{1}, size_t{2}, size_t{3}), RowName);

}  // namespace
