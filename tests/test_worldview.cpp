// viewer-worldview on the real binary: view 2's box where independent math
// puts it for the observer the tool reports, and every view's outside view
// in the gallery framed so that the scene and the eye are seen.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"
#include "learning_fixture.h"
#include "output.h"

namespace {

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

}  // namespace
