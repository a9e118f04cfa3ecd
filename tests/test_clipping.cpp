// The program's own frame routine in a real GL context, for random settings
// of all three kinds: what the tools' clipping keeps of each line and triangle
// (with the matrices the real libGL built), filled in window coordinates
// with the primitives that lie wholly inside, accounts for the pixels the
// frame drew.

#define GL_GLEXT_PROTOTYPES
#include <GL/freeglut.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <random>

#include "gl_test_main.h"
#include "recorded_frame.h"
#include "viewer.h"
#include "window_cover.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

// The frame's picture: drawn into a framebuffer object of the window's
// size, so that it is read back whole whatever the window system does with
// the window itself.
class Offscreen {
 public:
  Offscreen() {
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(2, renderbuffers_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              renderbuffers_[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              renderbuffers_[1]);
    glViewport(0, 0, kWidth, kHeight);
  }
  ~Offscreen() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(2, renderbuffers_);
    glDeleteFramebuffers(1, &framebuffer_);
  }
  bool Complete() const {
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  // The depth buffer, bottom row first, as its 24-bit integers.
  std::vector<uint32_t> Depth() const {
    std::vector<uint32_t> depth(static_cast<size_t>(kWidth * kHeight));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depth.data());
    for (uint32_t& d : depth) d >>= 32 - kDepthBits;
    return depth;
  }
  harness::Image Picture() const {
    std::vector<uint8_t> bottom_up(static_cast<size_t>(kWidth * kHeight * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
    harness::Image image{kWidth, kHeight, std::vector<uint8_t>(bottom_up.size())};
    const size_t row = kWidth * 3;
    for (size_t y = 0; y < kHeight; ++y) {
      std::copy_n(&bottom_up[(kHeight - 1 - y) * row], row, &image.rgb[y * row]);
    }
    return image;
  }

 private:
  GLuint framebuffer_ = 0, renderbuffers_[2] = {0, 0};
};

// Random numbers between two bounds, the same every run.
class Uniform {
 public:
  explicit Uniform(unsigned seed) : random_(seed) {}
  double operator()(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random_);
  }

 private:
  std::mt19937 random_;
};

glm::dmat4 Current(GLenum which) {
  glm::dmat4 m;
  glGetDoublev(which, &m[0][0]);
  return m;
}

// The scene as the frame draws it: the axes (from the origin to 20 on each)
// as lines, then the triangles.
std::vector<RecordedVertex> SceneVertices() {
  std::vector<RecordedVertex> vertices;
  for (int axis = 0; axis < 3; ++axis) {
    glm::dvec3 end(0), colour(0);
    end[axis] = 20;
    colour[axis] = 1;
    vertices.push_back({"line", colour, glm::dvec3(0)});
    vertices.push_back({"line", colour, end});
  }
  for (const SceneTriangle& t : scene_triangles) {
    for (const float* v : t.vertices) {
      vertices.push_back({"triangle", glm::dvec3(t.color[0], t.color[1], t.color[2]),
                          glm::dvec3(v[0], v[1], v[2])});
    }
  }
  return vertices;
}

TEST(Clipping, WhatIsKeptOfEachPrimitiveCoversTheFrameForRandomSettings) {
  Init();  // the state the viewer sets before its first frame: white, depth test
  Offscreen offscreen;
  ASSERT_TRUE(offscreen.Complete());
  Uniform between(20261222);
  int cut = 0;
  // Under the sanitizers (unoptimised, and there for memory errors) a quarter
  // of them.
  const int settings = harness::kSanitized ? 6 : 24;
  for (int i = 0; i < settings; ++i) {
    ViewPreset preset{};
    const bool perspective = i % 3 == 0;
    preset.projection = perspective  ? Projection::kPerspective
                        : i % 3 == 1 ? Projection::kOrthographic
                                     : Projection::kFrustum;
    if (preset.projection == Projection::kFrustum) {  // asymmetric as it comes
      const double values[6] = {between(-20, -0.5), between(-0.4, 20), between(-20, 3),
                                between(3.5, 20),   between(0.5, 20),  between(60, 400)};
      std::copy_n(values, 6, preset.params);
    } else if (perspective) {
      const double values[6] = {between(15, 110), between(0.5, 20), between(40, 300), 0, 0, 0};
      std::copy_n(values, 6, preset.params);
    } else {
      const double near = between(-20, 20);
      const double values[6] = {between(-30, -2), between(2, 30), between(-30, -2),
                                between(2, 30),   near,           near + between(20, 200)};
      std::copy_n(values, 6, preset.params);
    }
    for (int k = 0; k < 3; ++k) {
      preset.eye[k] = between(-60, 60);
      preset.center[k] = between(-5, 5);
    }
    preset.up[0] = between(-0.3, 0.3);
    preset.up[1] = 1;
    RunFrame(preset, DrawTriangles);

    RecordedFrame frame;
    frame.draws = true;
    frame.projection.matrix = Current(GL_PROJECTION_MATRIX);
    frame.modelview.matrix = Current(GL_MODELVIEW_MATRIX);
    frame.viewport[2] = kWidth;
    frame.viewport[3] = kHeight;
    frame.vertices = SceneVertices();
    std::map<int, std::vector<glm::dvec2>> kept;
    for (const ClippedPrimitive& c : ClipPrimitives(frame)) {
      ++cut;
      kept[c.vertices[0]];
      for (const ClippedVertex& v : c.result) kept[c.vertices[0]].push_back(glm::dvec2(v.window));
    }
    std::vector<std::vector<glm::dvec2>> polygons;
    std::vector<std::pair<glm::dvec2, glm::dvec2>> lines;
    for (size_t first = 0; first < frame.vertices.size();) {
      const bool line = frame.vertices[first].primitive == "line";
      const size_t count = line ? 2 : 3;
      std::vector<glm::dvec2> shown;
      if (const auto found = kept.find(static_cast<int>(first + 1)); found != kept.end()) {
        shown = found->second;
      } else {
        for (size_t k = first; k < first + count; ++k)
          shown.push_back(glm::dvec2(Follow(frame, frame.vertices[k].world).window));
      }
      first += count;
      if (shown.empty()) continue;  // dropped whole
      if (line) {
        lines.push_back({shown[0], shown[1]});
      } else {
        polygons.push_back(shown);
      }
    }
    const WindowCover cover = CoverOf(offscreen.Picture(), polygons, lines);
    EXPECT_EQ(cover.strays, 0) << "setting " << i << cover.first_stray;
    EXPECT_EQ(cover.holes, 0) << "setting " << i;
  }
  EXPECT_GT(cut, settings);  // most settings cut something
}

// glFrustum's matrix, as the real libGL builds it, is the documented one the
// tools use for a recorded glFrustum call (GLM's), for random asymmetric
// frustums.
TEST(Frustum, TheRealLibGLBuildsTheDocumentedMatrix) {
  Uniform between(19);
  for (int i = 0; i < 50; ++i) {
    const double l = between(-50, 10), r = l + between(0.1, 60), b = between(-50, 10),
                 t = b + between(0.1, 60), n = between(0.01, 50), f = n + between(0.1, 3000);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(l, r, b, t, n, f);
    const glm::dmat4 real = Current(GL_PROJECTION_MATRIX),
                     documented = glm::frustum(l, r, b, t, n, f);
    // libGL takes the values as floats and works in single precision, so an
    // entry may be off by a few float roundings of the values, grown by the
    // cancellation in right - left, top - bottom and far - near.
    const double growth = std::max({1.0, (std::fabs(l) + std::fabs(r)) / (r - l),
                                    (std::fabs(b) + std::fabs(t)) / (t - b), (f + n) / (f - n)});
    for (int c = 0; c < 4; ++c) {
      for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(real[c][k], documented[c][k],
                    8 * 0x1p-24 * growth * std::max(1.0, std::fabs(documented[c][k])))
            << "glFrustum(" << l << ", " << r << ", " << b << ", " << t << ", " << n << ", " << f
            << ") row " << k << " column " << c;
      }
    }
  }
}

// The depth buffer of the frame holds what the tools compute: at the pixel
// under each triangle's centroid, where that triangle is in front, the
// stored integer is StoredDepth of the triangle's window depth there (window
// depth is linear across the window), to two steps: the rasterizer
// interpolates depth in single precision, whose 24-bit mantissa is about as
// fine as the buffer's steps in the upper half of the range. For every
// preset and random settings.
TEST(Depth, TheBufferHoldsTheComputedIntegersToTwoSteps) {
  Init();
  Offscreen offscreen;
  ASSERT_TRUE(offscreen.Complete());
  Uniform between(7);
  std::vector<ViewPreset> presets(view_presets, view_presets + 8);
  for (int i = 0; i < 16; ++i) {
    ViewPreset p = view_presets[1];
    p.params[0] = between(15, 90);
    p.params[1] = between(0.05, 30);  // the near plane sets the precision
    p.params[2] = between(60, 3000);
    for (int k = 0; k < 3; ++k) p.eye[k] = between(-50, 50) + (k == 2 ? 60 : 0);
    presets.push_back(p);
  }
  int checked = 0;
  long worst = 0;
  for (size_t i = 0; i < presets.size(); ++i) {
    RunFrame(presets[i], DrawTriangles);
    RecordedFrame frame;
    frame.projection.matrix = Current(GL_PROJECTION_MATRIX);
    frame.modelview.matrix = Current(GL_MODELVIEW_MATRIX);
    frame.viewport[2] = kWidth;
    frame.viewport[3] = kHeight;
    const std::vector<uint32_t> depth = offscreen.Depth();
    const harness::Image picture = offscreen.Picture();
    for (const SceneTriangle& t : scene_triangles) {
      glm::dvec3 w[3];
      for (int k = 0; k < 3; ++k) {
        const float* v = t.vertices[k];
        w[k] = Follow(frame, glm::dvec3(v[0], v[1], v[2])).window;
      }
      const glm::dvec3 centroid = (w[0] + w[1] + w[2]) / 3.0;
      const int x = static_cast<int>(std::floor(centroid.x)),
                y = static_cast<int>(std::floor(centroid.y));
      if (x < 1 || y < 1 || x >= kWidth - 1 || y >= kHeight - 1 || centroid.z < 0 || centroid.z > 1)
        continue;
      const harness::Rgb seen = picture.At(x, kHeight - 1 - y);
      if (seen.r != static_cast<int>(t.color[0] * 255) ||
          seen.g != static_cast<int>(t.color[1] * 255) ||
          seen.b != static_cast<int>(t.color[2] * 255))
        continue;  // another triangle is in front there
      // The triangle's window depth at the pixel's centre, from its plane.
      const glm::dvec3 normal = glm::cross(w[1] - w[0], w[2] - w[0]);
      const double z =
          w[0].z - (normal.x * (x + 0.5 - w[0].x) + normal.y * (y + 0.5 - w[0].y)) / normal.z;
      const long want = StoredDepth(z);
      const long got = depth[static_cast<size_t>(y * kWidth + x)];
      worst = std::max(worst, std::labs(got - want));
      EXPECT_LE(std::labs(got - want), 2)
          << "setting " << i << ", triangle of colour " << t.color[0] << t.color[1] << t.color[2]
          << ": stored " << got << ", computed " << want;
      ++checked;
    }
  }
  EXPECT_GT(checked, 20);
  std::printf("%d triangle centres checked; the stored depth differs by at most %ld steps\n",
              checked, worst);
}

}  // namespace
