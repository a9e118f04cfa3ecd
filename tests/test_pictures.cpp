// Screenshots of the real window against what projecting the scene with GLM
// predicts: the colour of sample pixels inside each visible triangle and on
// the background, away from edges and axes, and the axes where they show.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "expected_views.h"
#include "harness.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A scene point in window coordinates (GL's: origin bottom left) and its
// depth in normalised device coordinates.
struct WindowPoint {
  double x, y, depth;
};

WindowPoint Project(const ExpectedView& view, const glm::dvec3& point) {
  const glm::dvec4 clip = ProjectionOf(view) * CameraOf(view) * glm::dvec4(point, 1);
  const glm::dvec3 ndc = glm::dvec3(clip) / clip.w;
  return {(ndc.x + 1) / 2 * kWidth, (ndc.y + 1) / 2 * kHeight, ndc.z};
}

// Signed distance of p from the line a -> b, in pixels.
double EdgeDistance(const WindowPoint& a, const WindowPoint& b, double x, double y) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  return ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / length;
}

double SegmentDistance(const WindowPoint& a, const WindowPoint& b, double x, double y) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  const double t =
      length2 == 0 ? 0 : std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length2, 0.0, 1.0);
  return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// How one triangle covers a window point: not at all, surely (with its depth),
// or too close to an edge to say.
struct Cover {
  enum { kOutside, kInside, kUnsure } kind;
  double depth;
};

Cover Covers(const ExpectedView& view, const ExpectedTriangle& triangle, double x, double y) {
  const WindowPoint a = Project(view, triangle.a), b = Project(view, triangle.b),
                    c = Project(view, triangle.c);
  double d[3] = {EdgeDistance(a, b, x, y), EdgeDistance(b, c, x, y), EdgeDistance(c, a, x, y)};
  const double area = EdgeDistance(a, b, c.x, c.y);
  if (area < 0) {
    for (double& e : d) e = -e;
  }
  const double margin = std::min({d[0], d[1], d[2]});
  if (margin < -2.5) return {Cover::kOutside, 0};
  if (margin < 2.5) return {Cover::kUnsure, 0};
  // Depth in window space is affine across a planar triangle.
  const double ab = EdgeDistance(b, c, x, y) / EdgeDistance(b, c, a.x, a.y);
  const double bb = EdgeDistance(c, a, x, y) / EdgeDistance(c, a, b.x, b.y);
  const double depth = ab * a.depth + bb * b.depth + (1 - ab - bb) * c.depth;
  if (std::fabs(std::fabs(depth) - 1) < 1e-3) return {Cover::kUnsure, 0};
  if (std::fabs(depth) > 1) return {Cover::kOutside, 0};  // beyond near or far
  return {Cover::kInside, depth};
}

// The colour the view must show at a window point, if it can be told for sure.
std::optional<glm::dvec3> PredictedColor(const ExpectedView& view, double x, double y) {
  for (const ExpectedAxis& axis : ExpectedAxes()) {
    if (SegmentDistance(Project(view, {0, 0, 0}), Project(view, axis.end), x, y) < 3) {
      return std::nullopt;
    }
  }
  std::optional<glm::dvec3> color = glm::dvec3(1, 1, 1);
  double nearest = 2;
  for (const ExpectedTriangle& triangle : ExpectedTriangles()) {
    const Cover cover = Covers(view, triangle, x, y);
    if (cover.kind == Cover::kUnsure) return std::nullopt;
    if (cover.kind == Cover::kInside && cover.depth < nearest) {
      nearest = cover.depth;
      color = triangle.color;
    }
  }
  return color;
}

bool Near(const harness::Rgb& pixel, const glm::dvec3& color) {
  const int tolerance = 8;
  return std::abs(pixel.r - static_cast<int>(color.r * 255)) <= tolerance &&
         std::abs(pixel.g - static_cast<int>(color.g * 255)) <= tolerance &&
         std::abs(pixel.b - static_cast<int>(color.b * 255)) <= tolerance;
}

// The screenshot of each drawing view, taken once for the whole test binary.
const harness::Image& Picture(int view_number) {
  static std::map<int, harness::Image> pictures;
  auto found = pictures.find(view_number);
  if (found == pictures.end()) {
    harness::ViewerRun run({std::to_string(view_number)});
    harness::Image shot = run.WaitForFrame();
    EXPECT_EQ(run.Quit().status, 0);
    found = pictures.emplace(view_number, std::move(shot)).first;
  }
  return found->second;
}

class Pictures : public ::testing::TestWithParam<ExpectedView> {};

TEST_P(Pictures, SamplePixelsShowWhatTheProjectionPredicts) {
  const ExpectedView& view = GetParam();
  const harness::Image& picture = Picture(view.number);
  ASSERT_EQ(picture.width, kWidth);
  ASSERT_EQ(picture.height, kHeight);
  std::map<std::string, int> checked;
  int wrong = 0;
  for (int py = 5; py < kHeight; py += 10) {
    for (int px = 5; px < kWidth; px += 10) {
      // The centre of screenshot pixel (px, py) in GL window coordinates.
      const double x = px + 0.5, y = kHeight - py - 0.5;
      const std::optional<glm::dvec3> color = PredictedColor(view, x, y);
      if (!color) continue;
      const harness::Rgb pixel = picture.At(px, py);
      ++checked[color->r == 1 && color->g == 1 ? "background" : "triangle"];
      if (!Near(pixel, *color) && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << px << ", " << py << ") is (" << pixel.r << ", " << pixel.g
                      << ", " << pixel.b << "), expected (" << color->r << ", " << color->g << ", "
                      << color->b << ")";
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(checked["background"], 0);
  if (view.number != 4) {
    EXPECT_GT(checked["triangle"], 100);
  }
  if (wrong > 0) harness::SavePpm(picture, harness::TempPath(ViewName(view.number) + ".ppm"));
}

// Axes that the projection puts inside the window and in front of every
// triangle must show in their colour within a pixel or two of where they fall.
TEST_P(Pictures, VisibleAxesShowInTheirColours) {
  const ExpectedView& view = GetParam();
  const harness::Image& picture = Picture(view.number);
  ASSERT_EQ(picture.width, kWidth);
  int checked = 0;
  for (const ExpectedAxis& axis : ExpectedAxes()) {
    for (double t : {0.55, 0.7, 0.85}) {
      const WindowPoint at = Project(view, axis.end * t);
      const WindowPoint start = Project(view, {0, 0, 0}), end = Project(view, axis.end);
      if (std::hypot(end.x - start.x, end.y - start.y) < 40) continue;  // seen end-on
      if (at.x < 4 || at.x > kWidth - 4 || at.y < 4 || at.y > kHeight - 4) continue;
      if (std::fabs(at.depth) > 1) continue;
      bool hidden = false;
      for (const ExpectedTriangle& triangle : ExpectedTriangles()) {
        const Cover cover = Covers(view, triangle, at.x, at.y);
        hidden = hidden || cover.kind == Cover::kUnsure ||
                 (cover.kind == Cover::kInside && cover.depth <= at.depth);
      }
      if (hidden) continue;
      const int px = static_cast<int>(at.x), py = kHeight - 1 - static_cast<int>(at.y);
      ++checked;
      bool found = false;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx)
          found = found || Near(picture.At(px + dx, py + dy), axis.color);
      }
      EXPECT_TRUE(found) << "axis towards (" << axis.end.x << ", " << axis.end.y << ", "
                         << axis.end.z << ") missing near pixel (" << px << ", " << py << ")";
    }
  }
  // Looking down the z axis the orthographic views hide every axis; the
  // perspective camera sees all three from above and aside.
  if (view.perspective) {
    EXPECT_GE(checked, 1);
  }
}

std::vector<ExpectedView> DrawingViews() {
  std::vector<ExpectedView> views;
  for (const ExpectedView& view : ExpectedViews()) {
    if (view.draws) views.push_back(view);
  }
  return views;
}

INSTANTIATE_TEST_SUITE_P(DrawingViews, Pictures, ::testing::ValuesIn(DrawingViews()),
                         [](const auto& p) { return ViewName(p.param.number); });

TEST(PictureIdentities, ViewsWithTheSamePresetShowTheSamePicture) {
  EXPECT_TRUE(Picture(1) == Picture(6));
  EXPECT_TRUE(Picture(2) == Picture(3));
  EXPECT_TRUE(Picture(3) == Picture(0));
  EXPECT_FALSE(Picture(1) == Picture(7));
}

TEST(PictureIdentities, ViewFourIsPureWhite) {
  const harness::Image& picture = Picture(4);
  ASSERT_EQ(picture.width, kWidth);
  EXPECT_TRUE(
      std::all_of(picture.rgb.begin(), picture.rgb.end(), [](uint8_t v) { return v == 255; }));
}

// View 5 shows x from -10 to 10 and y from 0 to 5: at y = 5, the top of the
// window, the red triangle's edges stand at x = -20/3 and +20/3.
TEST(PictureIdentities, ViewFiveShowsOnlyTheLowStrip) {
  const harness::Image& picture = Picture(5);
  ASSERT_EQ(picture.width, kWidth);
  // Along the top row the red triangle spans x = -20/3 ... 20/3 of -10 ... 10.
  const int top = 2;
  const int left_edge = static_cast<int>((10 - 20.0 / 3) / 20 * kWidth);
  const int right_edge = static_cast<int>((10 + 20.0 / 3) / 20 * kWidth);
  EXPECT_TRUE(Near(picture.At(left_edge - 4, top), {1, 1, 1}));
  EXPECT_TRUE(Near(picture.At(left_edge + 4, top), {1, 0, 0}));
  EXPECT_TRUE(Near(picture.At(right_edge + 4, top), {1, 1, 1}));
  EXPECT_TRUE(Near(picture.At(right_edge - 4, top), {1, 0, 0}));
  // The bottom row is the triangles' base: red from edge to edge.
  EXPECT_TRUE(Near(picture.At(kWidth / 2, kHeight - 3), {1, 0, 0}));
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

Geometry WindowGeometry(const std::string& window) {
  const harness::RunResult info = harness::Run({"xdotool", "getwindowgeometry", window});
  Geometry g;
  std::sscanf(info.out.c_str(), "Window %*s Position: %d,%d (screen: %*d) Geometry: %dx%d", &g.x,
              &g.y, &g.width, &g.height);
  return g;
}

// The window keeps its size, place and title whatever GLUT options came first.
class Window : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Window, Is800By600At100And100TitledTest) {
  harness::ViewerRun run(GetParam());
  const std::string window = run.Window();
  ASSERT_FALSE(window.empty());
  const Geometry g = WindowGeometry(window);
  EXPECT_EQ(g.x, 100);
  EXPECT_EQ(g.y, 100);
  EXPECT_EQ(g.width, 800);
  EXPECT_EQ(g.height, 600);
  EXPECT_EQ(harness::Run({"xdotool", "getwindowname", window}).out, "test\n");
  EXPECT_EQ(run.Quit().status, 0);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, Window,
                         ::testing::Values(std::vector<std::string>{"2"},
                                           std::vector<std::string>{"-geometry", "640x480+5+5",
                                                                    "2"}));

}  // namespace
